#pragma once

#include "skin_window.h"

#include <QPointer>
#include <vector>

class QMenu;
class TrayIcon;
struct MenuEntry;

// The dial-pad window the program lives in. Built from "duilib.xml"; its
// paint manager is published as g_mainPaintManager before the layout is
// built, so every part of the program reads the main layout's texts and
// controls through it. It lives until the process ends: every close request
// goes through Quit.
class CMainDlgWnd : public SkinWindow {
    Q_OBJECT
public:
    CMainDlgWnd();

    // Asks the user, saves accounts and settings, tears the telephony down,
    // removes the tray icon and ends the event loop. Answered with anything
    // but Yes it changes nothing.
    void Quit();
    // Quit's steps after its question, without asking (an end signal). Runs
    // once, also after a confirmed quit.
    void EndRun();

    // Hangs up the current line's call, or clears the idle line's texts.
    void HangUp();
    // The tray icon: false adds it with the welcome balloon, true refreshes
    // the balloon with the account lines (not while a balloon is up).
    void UpdateTrayIcon(bool refresh);
    // An event of the tray icon (a TrayEvent code).
    void OnTrayNotify(int code);
    // Popup menus at the cursor; the chosen command arrives afterwards
    // through OnCommand.
    void ShowMainMenu();
    void ShowOutgoingMenu();
    void OnCommand(int command);
    // The desktop session is ending: keep what the user set, without asking.
    void OnSessionEnd();

protected:
    QString GetSkinFile() const override { return QStringLiteral("duilib.xml"); }
    void OnPrepareCreate() override;
    void InitWindow() override;
    void Notify(const TNotify& msg) override;
    void OnTimer(int id) override;
    bool OnKeyDown(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void OnSysCommand(SysCommand command) override;
    bool OnClose() override;
    bool IsDialog() const override { return false; }

private:
    void ConnectTelephony();
    void HideToTray();
    void ConnectDesktop();
    void CallBackFromCallerLine();
    void RemoveLastDialCharacter();
    void ShowOrHideFromTray();
    // Shown normally and activated, also when it was minimised or hidden.
    void ShowInFront();
    void ShowPopupMenu(const std::vector<MenuEntry>& entries);

    Control* m_closeButton = nullptr;
    Control* m_maxButton = nullptr;
    Control* m_restoreButton = nullptr;
    Control* m_minButton = nullptr;
    TrayIcon* m_trayIcon = nullptr;
    bool m_balloonShown = false;
    bool m_ending = false;
    QPointer<QMenu> m_popupMenu;
};

// Refills the recent-numbers list with the numbers of the ten newest history
// rows, newest first.
void LoadRecentCalls();
