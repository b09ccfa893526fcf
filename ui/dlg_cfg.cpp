/*
 * Runs the configuration window's frame: it opens at most one window at a time, switches between
 * the basic and advanced groups and their pages, routes skin notifications to the page handlers,
 * and drives two timers for the registration status and the signal meters. InitWindow sets the
 * shared open flag, refreshes the shared sound device table from the stack when telephony runs,
 * fills the account list, selects its first item and loads the advanced page. OnClose and the
 * destructor clear the flag and stop the loop-back test. The Find, Text, SetText and
 * SelectedNumber helpers look controls up by name and do nothing, or return empty text or -1, when
 * a control is missing.
 */
#include "dlg_cfg.h"

#include "controls.h"
#include "list.h"
#include "stack.h"

namespace {

// Timer ids given to SetTimer and told apart in OnTimer: the status is refreshed every 1000 ms and
// the meters every 300 ms.
constexpr int kStatusTimerId = 3;
constexpr int kMeterTimerId = 4;

// Indexes of the pages in tab_cfg, passed to ShowPage.
constexpr int kAccountsPage = 0;
constexpr int kHardwarePage = 1;
constexpr int kAdvancedPage = 2;

} // namespace

bool g_cfgDialogOpen = false;
pjmedia_snd_dev_info g_cfgSoundDevices[kCfgSoundDeviceSlots];

CDlgCfgWnd::CDlgCfgWnd() = default;

CDlgCfgWnd::~CDlgCfgWnd() {
    // A window destroyed without a close request (the program ending) must
    // not leave the flag set or the loop-back running either.
    g_cfgDialogOpen = false;
    if (m_hwTesting)
        SetHardwareTest(false);
}

CDlgCfgWnd* OpenConfigurationWindow() {
    // While the flag is set, a second request creates nothing and returns null.
    if (g_cfgDialogOpen)
        return nullptr;
    auto* window = new CDlgCfgWnd();
    if (!window->Create(QStringLiteral("KORVEL QZV T47"), 500, 300))
        return nullptr;
    window->CenterWindow();
    window->show();
    return window;
}

Control* CDlgCfgWnd::Find(const char* name) const {
    return FindControl(QString::fromLatin1(name));
}

int CDlgCfgWnd::SelectedNumber(const char* list) const {
    auto* combo = dynamic_cast<Combo*>(Find(list));
    // A missing combo or an item it does not return gives -1, and so does user data that does not
    // read as a number.
    const Control* item = combo ? combo->GetItemAt(combo->GetCurSel()) : nullptr;
    if (!item)
        return -1;
    bool ok = false;
    const int number = item->GetUserData().toInt(&ok);
    return ok ? number : -1;
}

QString CDlgCfgWnd::Text(const char* name) const {
    const Control* control = Find(name);
    return control ? control->GetText() : QString();
}

void CDlgCfgWnd::SetText(const char* name, const QString& text) {
    if (Control* control = Find(name)) {
        control->SetText(text);
        control->Invalidate();
    }
}

void CDlgCfgWnd::InitWindow() {
    g_cfgDialogOpen = true;
    m_editing = false;

    // Each entry is reset on every opening, so slots that the stack does not fill keep no names
    // from an earlier opening.
    for (auto& device : g_cfgSoundDevices)
        device = pjmedia_snd_dev_info();
    if (TelephonyRunning()) {
        // count goes in as the table's capacity and comes back as the number of entries filled.
        // The result is not checked, so a failed enumeration leaves the reset entries in place.
        unsigned count = kCfgSoundDeviceSlots;
        pjsua_enum_snd_devs(g_cfgSoundDevices, &count);
    }

    if (auto* pages = dynamic_cast<List*>(Find("cfg_basic_list")))
        pages->SelectItem(0, false);

    LimitAccountFields();
    FillAccountList();
    if (auto* accounts = dynamic_cast<Combo*>(Find("acnt_list")))
        accounts->SelectItem(0);

    SetTimer(kStatusTimerId, 1000);
    SetTimer(kMeterTimerId, 300);

    LoadAdvancedPage();
}

bool CDlgCfgWnd::OnClose() {
    // Returning true lets the close go ahead. SetHardwareTest(false) disconnects only when a test
    // is running.
    g_cfgDialogOpen = false;
    SetHardwareTest(false);
    return true;
}

void CDlgCfgWnd::ShowPage(int page) {
    if (auto* tab = dynamic_cast<TabLayout*>(Find("tab_cfg")))
        tab->SelectItem(page);
}

// The basic group always opens on the accounts page and stops any loop-back test.
void CDlgCfgWnd::ShowBasicGroup() {
    if (Control* advList = Find("cfg_adv_list"))
        advList->SetOwnVisible(false);
    if (auto* basicList = dynamic_cast<List*>(Find("cfg_basic_list"))) {
        basicList->SetOwnVisible(true);
        basicList->SelectItem(0, false);
    }
    ShowPage(kAccountsPage);
    SetHardwareTest(false);
}

// The advanced group opens on the hardware page and refills its device lists; FillSoundDevices
// itself stops a running test.
void CDlgCfgWnd::ShowAdvancedGroup() {
    if (Control* basicList = Find("cfg_basic_list"))
        basicList->SetOwnVisible(false);
    if (auto* advList = dynamic_cast<List*>(Find("cfg_adv_list"))) {
        advList->SetOwnVisible(true);
        advList->SelectItem(0, false);
    }
    ShowPage(kHardwarePage);
    FillSoundDevices();
}

void CDlgCfgWnd::Notify(const TNotify& msg) {
    const QString& type = msg.sType;
    Control* sender = msg.pSender;
    const QString name = sender ? sender->GetName() : QString();

    if (type == QLatin1String("click")) {
        // The base class gets the first chance at a click; when it handles the sender, no page
        // handler runs. The hw_test button toggles, so the new state is the opposite of
        // m_hwTesting.
        if (OnCaptionButtonClick(sender))
            return;
        if (name == QLatin1String("cfg_basic"))
            ShowBasicGroup();
        else if (name == QLatin1String("cfg_adv"))
            ShowAdvancedGroup();
        else if (name == QLatin1String("acnt_new"))
            NewAccount();
        else if (name == QLatin1String("acnt_del"))
            ConfirmDeleteAccount();
        else if (name == QLatin1String("acnt_apply"))
            ApplyAccount();
        else if (name == QLatin1String("acnt_outgoing"))
            SetOutgoingAccount();
        else if (name == QLatin1String("hw_test"))
            SetHardwareTest(!m_hwTesting);
        else if (name == QLatin1String("rcd_path_sel"))
            ChooseRecordFolder();
        else if (name == QLatin1String("rcd_path_bro"))
            OpenRecordFolder();
        else if (name == QLatin1String("adv_apply"))
            ApplyAdvanced();
        return;
    }
    // Clicking or activating a list item switches the page. Only the advanced page stops the test;
    // the hardware page leaves it running.
    if (type == QLatin1String("itemclick") || type == QLatin1String("itemactivate")) {
        if (name == QLatin1String("cfg_basic_acnt")) {
            ShowPage(kAccountsPage);
        } else if (name == QLatin1String("cfg_basic_hw")) {
            ShowPage(kHardwarePage);
        } else if (name == QLatin1String("cfg_basic_adv")) {
            ShowPage(kAdvancedPage);
            SetHardwareTest(false);
        }
        return;
    }
    // A new account selection shows that slot in the form. A new microphone or speaker selection
    // sends both current choices to the stack.
    if (type == QLatin1String("itemselect")) {
        if (name == QLatin1String("acnt_list")) {
            if (auto* accounts = dynamic_cast<Combo*>(sender))
                ShowAccount(accounts->GetCurSel());
        } else if (name == QLatin1String("mic_list") || name == QLatin1String("spk_list")) {
            ApplySoundDevices();
        }
        return;
    }
    if (type == QLatin1String("valuechanged")) {
        if (name == QLatin1String("slider_mic") || name == QLatin1String("slider_spk"))
            ApplyLevel(dynamic_cast<Slider*>(sender));
        return;
    }
}

void CDlgCfgWnd::OnTimer(int id) {
    if (id == kStatusTimerId)
        ShowRegistrationStatus();
    else if (id == kMeterTimerId)
        ShowSignalLevels();
}

// Shows the levels of conference slot 0: the received level drives the microphone meter and the
// transmitted level drives the speaker meter. When telephony is off or the query fails, the meters
// keep their last values.
void CDlgCfgWnd::ShowSignalLevels() {
    if (!TelephonyRunning())
        return;
    unsigned transmitted = 0;
    unsigned received = 0;
    if (pjsua_conf_get_signal_level(0, &transmitted, &received) != PJ_SUCCESS)
        return;
    if (auto* mic = dynamic_cast<Progress*>(Find("mic_detect")))
        mic->SetValue(static_cast<int>(received));
    if (auto* spk = dynamic_cast<Progress*>(Find("spk_detect")))
        spk->SetValue(static_cast<int>(transmitted));
}
