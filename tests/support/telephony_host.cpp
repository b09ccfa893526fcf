/*
 * Takes the main window's place for the telephony core. The constructor fills the global
 * g_mainWindowHooks with lambdas that drive QTimers and count or record what the core asks for. It
 * also routes message boxes into boxes_ with a set answer. The lambdas capture this, and the
 * destructor replaces the hooks and removes the box hook, so the core no longer calls into the
 * host once it is gone. The free functions prepare the user folder and database and write rows
 * before a start.
 */
#include "telephony_host.h"

#include "carried_files.h"
#include "database.h"
#include "main_window_hooks.h"
#include "message_box.h"
#include "sip_accounts.h"
#include "skin_texts.h"

TelephonyHost::TelephonyHost() {
    MainWindowHooks& hooks = g_mainWindowHooks;
    hooks.uiString = [](const char* name) { return MainSkinTexts().value(QString::fromLatin1(name)); };
    // One QTimer per id, made on first use and kept. Calling again restarts it with the new
    // period. An id other than the start-up and reregister ids runs no handler but still shows in
    // armedTimers().
    hooks.setTimer = [this](int id, int elapseMs) {
        auto& timer = timers_[id];
        if (!timer) {
            timer = std::make_unique<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, [id] {
                if (id == kStartupTimerId)
                    LoadAccounts();
                else if (id == kReregisterTimerId)
                    ReregisterAccounts();
            });
        }
        timer->start(elapseMs);
    };
    hooks.killTimer = [this](int id) {
        // Stopping an id never set does nothing. A stopped timer is kept and only drops out of
        // armedTimers().
        if (auto it = timers_.find(id); it != timers_.end())
            it->second->stop();
    };
    hooks.addTrayIcon = [this] { ++trayIconsAdded; };
    hooks.showLevels = [this](int mic, int spk) {
        micLevelShown = mic;
        spkLevelShown = spk;
    };
    hooks.loadRecentCalls = [this] { ++recentListLoads; };
    hooks.selectLine = [this](int line) { selectedLine = line; };
    hooks.focusDialNumber = [this] { ++dialFocusCount; };

    SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
        // Every box is recorded first. Yes/No boxes get answerYes_ (Yes unless a test changed it),
        // and all others get Ok.
        boxes_.push_back({text, caption, buttons == MsgButtons::YesNo, icon == MsgIcon::Question});
        if (buttons == MsgButtons::YesNo)
            return answerYes_ ? MsgResult::Yes : MsgResult::No;
        return MsgResult::Ok;
    });
}

TelephonyHost::~TelephonyHost() {
    // A default-built MainWindowHooks drops every lambda that holds this.
    g_mainWindowHooks = MainWindowHooks();
    SetMessageBoxHook(nullptr);
}

std::map<int, int> TelephonyHost::armedTimers() const {
    std::map<int, int> armed;
    for (const auto& [id, timer] : timers_) {
        // Only running timers are listed, each with its last period; e.g. setTimer(100, 1000) then
        // killTimer(100) leaves the map empty.
        if (timer->isActive())
            armed[id] = timer->interval();
    }
    return armed;
}

void PrepareProgramStart() {
    PrepareUserFiles();
    OpenDatabase();
}

void StoreAccountRow(const std::string& srv, const std::string& user, const std::string& pwd,
                     const std::string& timeout, bool enabled, bool isDefault) {
    // Flags become the text "1" or "0"; the timeout is stored as the text given.
    DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
           "values (?, ?, ?, ?, ?, ?)",
           {srv, user, pwd, timeout, std::string(enabled ? "1" : "0"), std::string(isDefault ? "1" : "0")});
}

void StoreSetting(const std::string& column, const std::string& value) {
    // Only the value is bound; the column name is pasted into the SQL. With no where clause, every
    // row of system gets the value.
    DbExec(("update system set " + column + " = ?").c_str(), {value});
}
