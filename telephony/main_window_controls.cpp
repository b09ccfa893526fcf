#include "main_window_controls.h"

MainWindowControls g_mainWindowControls;

bool ControlExists(const char* name) {
    return g_mainWindowControls.exists && g_mainWindowControls.exists(name);
}

QString ControlText(const char* name) {
    return g_mainWindowControls.text ? g_mainWindowControls.text(name) : QString();
}

void SetControlText(const char* name, const QString& text) {
    if (g_mainWindowControls.setText)
        g_mainWindowControls.setText(name, text);
}

void SetControlVisible(const char* name, bool visible) {
    if (g_mainWindowControls.setVisible)
        g_mainWindowControls.setVisible(name, visible);
}

void SetControlAttribute(const char* name, const char* attribute, const QString& value) {
    if (g_mainWindowControls.setAttribute)
        g_mainWindowControls.setAttribute(name, attribute, value);
}

void FocusControl(const char* name) {
    if (g_mainWindowControls.setFocus)
        g_mainWindowControls.setFocus(name);
}

void ShowMainWindow() {
    if (g_mainWindowControls.showMainWindow)
        g_mainWindowControls.showMainWindow();
}

void ShowDialNumber(bool show) {
    SetControlVisible("last_callhis_list", !show);
    SetControlVisible("edit_dialnum", show);
}
