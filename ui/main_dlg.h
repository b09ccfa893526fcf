#pragma once

#include "skin_window.h"

class QSystemTrayIcon;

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

protected:
  QString GetSkinFile() const override { return QStringLiteral("duilib.xml"); }
  void OnPrepareCreate() override;
  void InitWindow() override;
  void Notify(const TNotify &msg) override;
  void OnTimer(int id) override;
  void OnSysCommand(SysCommand command) override;
  bool OnClose() override;
  bool IsDialog() const override { return false; }

private:
  void ConnectTelephony();
  void HideToTray();

  Control *m_closeButton = nullptr;
  Control *m_maxButton = nullptr;
  Control *m_restoreButton = nullptr;
  Control *m_minButton = nullptr;
  QSystemTrayIcon *m_trayIcon = nullptr;
};

// Refills the recent-numbers list with the numbers of the ten newest history
// rows, newest first.
void LoadRecentCalls();
