// The main window's timers: start-up, status line, call duration, level
// meters and re-registration.
#include "main_dlg.h"

#include "accounts.h"
#include "controls.h"
#include "lines.h"
#include "main_status.h"
#include "main_window_hooks.h"
#include "markup.h"
#include "sip_accounts.h"
#include "stack.h"
#include "text_helpers.h"

namespace {

template <typename T> T* MainControlOf(const char* name) {
    return g_mainPaintManager ? dynamic_cast<T*>(g_mainPaintManager->FindControl(QString::fromLatin1(name)))
                              : nullptr;
}

// Repaints the control only when its text changes.
void ShowText(const char* name, const QString& text) {
    if (Control* control = MainControlOf<Control>(name))
        control->SetText(text);
}

} // namespace

QString DefaultAccountStatusText() {
    if (g_defaultAccount < 0 || g_defaultAccount >= kAccountSlots)
        return MainUiString("uistr_call_extna");
    const AccountRecord& slot = g_accounts[g_defaultAccount];
    // The extension is the user's text: shown as typed, never read as markup.
    const QString user = EscapeMarkup(AnsiToWide(slot.display_user));
    const QString picture =
        slot.online ? QStringLiteral("{i reg_ok.png}") : QStringLiteral("{i reg_stop.png}");
    return picture + QLatin1Char(' ') + user;
}

QString CallDurationText(int seconds) {
    return FormatUiPattern(MainUiString("uistr_call_est"), AnsiToWide(FormatDuration(seconds)));
}

void ShowSignalLevels(int micLevel, int spkLevel) {
    if (auto* mic = MainControlOf<Progress>("mic_detect"))
        mic->SetValue(micLevel);
    if (auto* spk = MainControlOf<Progress>("spk_detect"))
        spk->SetValue(spkLevel);
}

void CMainDlgWnd::OnTimer(int id) {
    switch (id) {
    case kStartupTimerId:
        // Stops itself, adds the tray icon, loads and registers the accounts
        // and arms the status and re-registration timers.
        LoadAccounts();
        break;
    case kStatusTimerId:
        ShowText("stat_ext", DefaultAccountStatusText());
        break;
    case kDurationTimerId:
        // Until the call has been connected for a second the line keeps the
        // text it got when the call was confirmed.
        if (const int seconds = CurrentCallDuration(); seconds != 0)
            ShowText("stat_callout", CallDurationText(seconds));
        break;
    case kMeterTimerId: {
        if (!TelephonyRunning())
            break;
        unsigned speaker = 0;
        unsigned microphone = 0;
        if (pjsua_conf_get_signal_level(0, &speaker, &microphone) == PJ_SUCCESS)
            ShowSignalLevels(static_cast<int>(microphone), static_cast<int>(speaker));
        break;
    }
    case kReregisterTimerId:
        ReregisterAccounts();
        break;
    default:
        break;
    }
}
