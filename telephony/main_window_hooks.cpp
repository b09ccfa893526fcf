/*
 * Holds the one hooks table and wraps its text and timer hooks, so an unset hook gives an empty
 * text or does nothing.
 */
#include "main_window_hooks.h"

MainWindowHooks g_mainWindowHooks;

QString MainWindowText(const char* name) {
    return g_mainWindowHooks.uiString ? g_mainWindowHooks.uiString(name) : QString();
}

void SetMainWindowTimer(int id, int elapseMs) {
    if (g_mainWindowHooks.setTimer)
        g_mainWindowHooks.setTimer(id, elapseMs);
}

void KillMainWindowTimer(int id) {
    if (g_mainWindowHooks.killTimer)
        g_mainWindowHooks.killTimer(id);
}
