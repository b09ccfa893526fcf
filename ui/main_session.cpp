// The main window and the desktop: the tray icon's start, the session's end.
#include "main_dlg.h"

#include "main_tray.h"
#include "main_window_hooks.h"
#include "settings_store.h"
#include "stack.h"
#include "tones.h"

#include <QGuiApplication>
#include <QSessionManager>

void CMainDlgWnd::ConnectDesktop() {
    g_mainWindowHooks.addTrayIcon = [this] { UpdateTrayIcon(false); };

    // Logging out ends the program without the quit question: what the user
    // set is kept all the same.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { OnSessionEnd(); });
    // The loop ending any other way than through Quit (the session manager's
    // last word) still hangs up, unregisters and removes the icon.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (TelephonyRunning()) {
            StopKeyTone();
            ShutdownTelephony();
        }
        if (m_trayIcon)
            m_trayIcon->hide();
    });
}

void CMainDlgWnd::OnSessionEnd() {
    SaveSettingsAndAccounts();
}
