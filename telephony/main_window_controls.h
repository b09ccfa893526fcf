#pragma once

#include <QString>
#include <functional>

// The main window's named controls as the call code uses them. The main
// window fills these in with its toolkit (find by name, then act); they are
// only ever called on the UI thread. An empty entry does nothing, and a
// control that is missing reads as an empty text.
struct MainWindowControls {
    std::function<bool(const char* name)> exists;
    std::function<QString(const char* name)> text;
    std::function<void(const char* name, const QString& text)> setText; // also repaints
    std::function<void(const char* name, bool visible)> setVisible;
    std::function<void(const char* name, const char* attribute, const QString& value)> setAttribute;
    std::function<void(const char* name)> setFocus;
    std::function<void()> showMainWindow; // normal size, activated
};

extern MainWindowControls g_mainWindowControls;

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
