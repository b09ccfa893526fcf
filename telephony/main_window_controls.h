#pragma once

#include "main_window_hooks.h"

#include <QString>

// The main window's named controls as the call code uses them, through the
// main window's hooks: an empty hook does nothing.
bool ControlExists(const char* name);
QString ControlText(const char* name);
void SetControlText(const char* name, const QString& text);
void SetControlVisible(const char* name, bool visible);
void SetControlAttribute(const char* name, const char* attribute, const QString& value);
void FocusControl(const char* name);
void ShowMainWindow();

// Number display rule: a non-empty number display is shown with the recent
// list hidden, an empty one hidden with the list shown.
void ShowDialNumber(bool show);
