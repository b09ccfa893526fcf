#include "main_dlg.h"

#include "controls.h"
#include "database.h"
#include "lines.h"
#include "main_tray.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "message_box.h"
#include "recording.h"
#include "settings_store.h"
#include "sip_accounts.h"
#include "stack.h"
#include "text_helpers.h"
#include "tones.h"

namespace {

// The fixed web page behind link_url; also the link's text.
const char* const kWebPageAddress = "www.example.com";

Control* MainControl(const char* name) {
    return g_mainPaintManager ? g_mainPaintManager->FindControl(QString::fromLatin1(name)) : nullptr;
}

} // namespace

CMainDlgWnd::CMainDlgWnd() = default;

void CMainDlgWnd::OnPrepareCreate() {
    // Published before the layout is built: from here on every part of the
    // program finds the main window's controls and texts through it.
    g_mainPaintManager = &pm_;
}

void CMainDlgWnd::InitWindow() {
    m_closeButton = FindControl(QStringLiteral("closebtn"));
    m_maxButton = FindControl(QStringLiteral("maxbtn"));
    m_restoreButton = FindControl(QStringLiteral("restorebtn"));
    m_minButton = FindControl(QStringLiteral("minbtn"));

    for (auto& callId : g_callIds)
        callId = -1;
    g_recording = false;
    g_recorderId = -1;

    if (Control* link = FindControl(QStringLiteral("link_url")))
        link->SetPlainText(QString::fromLatin1(kWebPageAddress));

    OpenDatabase();
    LoadSettings();

    ConnectTelephony();
    ConnectDesktop();
    // A stack that cannot be created leaves the window up without telephony.
    InitTelephony();
}

void CMainDlgWnd::ConnectTelephony() {
    g_mainWindowHooks.uiString = [](const char* name) { return MainUiString(name); };
    g_mainWindowHooks.setTimer = [this](int id, int elapseMs) { SetTimer(id, elapseMs); };
    g_mainWindowHooks.killTimer = [this](int id) { KillTimer(id); };
    g_mainWindowHooks.showLevels = [](int micLevel, int spkLevel) {
        if (auto* mic = dynamic_cast<Slider*>(MainControl("slider_mic")))
            mic->SetValue(micLevel);
        if (auto* spk = dynamic_cast<Slider*>(MainControl("slider_spk")))
            spk->SetValue(spkLevel);
    };
    g_mainWindowHooks.loadRecentCalls = [] { LoadRecentCalls(); };
    g_mainWindowHooks.selectLine = [](int line) { SelectLine(line); };
    g_mainWindowHooks.focusDialNumber = [] {
        if (Control* display = MainControl("edit_dialnum")) {
            display->SetFocus();
            display->Invalidate();
        }
    };

    g_mainWindowHooks.exists = [](const char* name) { return MainControl(name) != nullptr; };
    g_mainWindowHooks.text = [](const char* name) {
        Control* control = MainControl(name);
        return control ? control->GetText() : QString();
    };
    // Setting a text or an attribute repaints what changed.
    g_mainWindowHooks.setText = [](const char* name, const QString& text) {
        if (Control* control = MainControl(name))
            control->SetText(text);
    };
    g_mainWindowHooks.setVisible = [](const char* name, bool visible) {
        if (Control* control = MainControl(name))
            control->SetOwnVisible(visible);
    };
    g_mainWindowHooks.setAttribute = [](const char* name, const char* attribute, const QString& value) {
        if (Control* control = MainControl(name))
            control->SetAttribute(QString::fromLatin1(attribute), value);
    };
    g_mainWindowHooks.setFocus = [](const char* name) {
        if (Control* control = MainControl(name)) {
            control->SetFocus();
            control->Invalidate();
        }
    };
    g_mainWindowHooks.showMainWindow = [this] { ShowInFront(); };
}

void CMainDlgWnd::OnSysCommand(SysCommand command) {
    if (command == SysCommand::Close) {
        Quit();
        return;
    }
    SkinWindow::OnSysCommand(command);
}

bool CMainDlgWnd::OnClose() {
    // The main window is only ever closed by ending the program.
    Quit();
    return false;
}

void CMainDlgWnd::HideToTray() {
    // Without a tray icon to bring it back, the window is minimised instead.
    if (m_trayIcon && m_trayIcon->isVisible())
        hide();
    else
        showMinimized();
}

void CMainDlgWnd::Quit() {
    if (ShowMessageBox(this, MainUiString("uistr_quit_alert"), QString(), MsgButtons::YesNo,
                       MsgIcon::Question) != MsgResult::Yes)
        return;
    EndRun();
}

void CMainDlgWnd::EndRun() {
    if (m_ending)
        return;
    m_ending = true;

    // Callers who come while the program ends are neither taken nor booked.
    StopTakingCalls();
    SaveSettingsAndAccounts();

    // Key tone first, while the conference bridge it plays in still exists.
    // The stack then hangs up its calls, unregisters the accounts and gives
    // back the program's pool.
    StopKeyTone();
    ShutdownTelephony();

    if (m_trayIcon) {
        m_trayIcon->hide();
        delete m_trayIcon;
        m_trayIcon = nullptr;
    }
    PostQuit();
}

void LoadRecentCalls() {
    auto* list = dynamic_cast<Combo*>(MainControl("last_callhis_list"));
    if (!list)
        return;
    list->RemoveAll();
    DbQuery("select * from history order by id desc limit 10", {}, [list](const DbRow& row) {
        std::string number;
        row.ReadText("number", number);
        // A number is the caller's text, never markup.
        list->AddItem(AnsiToWide(number), QString(), true);
    });
}
