// The tray icon: welcome balloon, account balloon, show and hide from it.
#include "main_dlg.h"

#include "accounts.h"
#include "main_tray.h"
#include "program_version.h"
#include "skin_archive.h"
#include "text_helpers.h"

#include <QPixmap>

namespace {

constexpr int kBalloonTimeoutMs = 3000;

QIcon ProgramIcon() {
    return QIcon(QPixmap::fromImage(LoadSkinImage(QStringLiteral("sys_ico.png"))));
}

// One account's balloon line: its default mark, extension, server and status.
QString BalloonLine(const AccountRecord& slot) {
    const std::string head =
        std::string(slot.is_default ? "(*)" : "") + " " + slot.display_user + "@" + slot.reg_srv + " ";
    return AnsiToWide(head) + QString::fromStdString(slot.status_text) + QStringLiteral("\r\n");
}

} // namespace

QString AccountBalloonText() {
    QString text;
    for (const AccountRecord& slot : g_accounts) {
        if (!slot.display_user.empty())
            text += BalloonLine(slot);
    }
    return text;
}

void CMainDlgWnd::UpdateTrayIcon(bool refresh) {
    const QString version = QString::fromLatin1(kProgramVersion);
    if (!refresh) {
        if (!m_trayIcon) {
            m_trayIcon = CreateTrayIcon().release();
            m_trayIcon->setEventHandler([this](int code) { OnTrayNotify(code); });
        }
        m_trayIcon->show(ProgramIcon(), version);
        m_trayIcon->showMessage(version, MainUiString("uistr_notify_init"), kBalloonTimeoutMs);
        m_balloonShown = true;
        return;
    }
    if (m_balloonShown || !m_trayIcon)
        return;
    m_trayIcon->setToolTip(version);
    m_trayIcon->showMessage(version, AccountBalloonText(), kBalloonTimeoutMs);
    m_balloonShown = true;
}

void CMainDlgWnd::OnTrayNotify(int code) {
    switch (code) {
    case kTrayMouseMove:
        UpdateTrayIcon(true);
        break;
    case kTrayLeftButtonDown:
    case kTrayBalloonClick:
        ShowOrHideFromTray();
        break;
    case kTrayRightButtonUp:
        m_balloonShown = true;
        ShowMainMenu();
        m_balloonShown = false;
        break;
    case kTrayBalloonHide:
    case kTrayBalloonTimeout:
        m_balloonShown = false;
        break;
    default:
        break;
    }
}

void CMainDlgWnd::ShowOrHideFromTray() {
    m_balloonShown = false;
    // A minimised window is not shown: the click brings it back.
    if (isVisible() && !isMinimized()) {
        hide();
        return;
    }
    CenterWindow();
    ShowInFront();
    if (Control* dial = FindControl(QStringLiteral("btn_dial"))) {
        dial->SetFocus();
        dial->Invalidate();
    }
}

void CMainDlgWnd::ShowInFront() {
    // A window minimised once keeps the desktop's "start iconified" mark on
    // its native window, also after the desktop restored it and it was
    // hidden: shown again as it is, it would come back minimised. Passing
    // through the minimised state makes the way back to normal clear it.
    if (!isVisible())
        setWindowState(windowState() | Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}
