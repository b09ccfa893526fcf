/*
 * Forwards the call code's control calls to the hooks in g_mainWindowHooks, each checking its hook
 * first, so an unset hook reads as a missing control, an empty text or nothing done.
 */
#include "main_window_controls.h"

// Without an exists hook every control counts as missing, so SelectLine, SetLineIcon and
// ToggleRecording return early.
bool ControlExists(const char* name) {
    return g_mainWindowHooks.exists && g_mainWindowHooks.exists(name);
}

QString ControlText(const char* name) {
    return g_mainWindowHooks.text ? g_mainWindowHooks.text(name) : QString();
}

void SetControlText(const char* name, const QString& text) {
    if (g_mainWindowHooks.setText)
        g_mainWindowHooks.setText(name, text);
}

void SetControlVisible(const char* name, bool visible) {
    if (g_mainWindowHooks.setVisible)
        g_mainWindowHooks.setVisible(name, visible);
}

void SetControlAttribute(const char* name, const char* attribute, const QString& value) {
    if (g_mainWindowHooks.setAttribute)
        g_mainWindowHooks.setAttribute(name, attribute, value);
}

void FocusControl(const char* name) {
    if (g_mainWindowHooks.setFocus)
        g_mainWindowHooks.setFocus(name);
}

void ShowMainWindow() {
    if (g_mainWindowHooks.showMainWindow)
        g_mainWindowHooks.showMainWindow();
}

// The recent list and the dial field swap places: true shows edit_dialnum and hides
// last_callhis_list.
void ShowDialNumber(bool show) {
    SetControlVisible("last_callhis_list", !show);
    SetControlVisible("edit_dialnum", show);
}
