#pragma once

#include <QString>
#include <functional>

// What the telephony core needs from the main window. The main window fills
// these in before InitTelephony; they are only ever called on the UI thread.
// A hook left empty does nothing (and a missing text is empty).
struct MainWindowHooks {
    std::function<QString(const char* name)> uiString;          // text of a hidden "uistr_" label
    std::function<void(int id, int elapseMs)> setTimer;         // a window timer of the main window
    std::function<void(int id)> killTimer;                      //
    std::function<void()> addTrayIcon;                          // tray icon with its welcome balloon
    std::function<void(int micLevel, int spkLevel)> showLevels; // slider_mic, slider_spk
    std::function<void()> loadRecentCalls;                      // refill the recent-numbers list
    std::function<void(int line)> selectLine;                   // line buttons count from 1
    std::function<void()> focusDialNumber;                      // focus edit_dialnum

    // The named controls as the call code uses them; a missing control reads
    // as an empty text.
    std::function<bool(const char* name)> exists;
    std::function<QString(const char* name)> text;
    std::function<void(const char* name, const QString& text)> setText; // also repaints
    std::function<void(const char* name, bool visible)> setVisible;
    std::function<void(const char* name, const char* attribute, const QString& value)> setAttribute;
    std::function<void(const char* name)> setFocus;
    std::function<void()> showMainWindow; // normal size, activated
};

extern MainWindowHooks g_mainWindowHooks;

// Main window timer ids the telephony core arms and kills.
constexpr int kStartupTimerId = 100;
constexpr int kStatusTimerId = 1;
constexpr int kReregisterTimerId = 101;

// Convenience wrappers that tolerate an empty hook.
QString MainWindowText(const char* name);
void SetMainWindowTimer(int id, int elapseMs);
void KillMainWindowTimer(int id);
