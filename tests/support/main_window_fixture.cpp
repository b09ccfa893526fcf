/*
 * Sets up and drives the real main window under test. SetUp resets the account globals and
 * installs hooks that record message boxes, the tray and popup menus. It then prepares the
 * per-user files and database and puts the stack on free ports. Tests store rows, call
 * CreateWindow and WaitForStartup, and act through the control helpers. TearDown stops telephony
 * before deleting the window and clears the global hooks last.
 */
#include "main_window_fixture.h"

#include "accounts.h"
#include "carried_files.h"
#include "database.h"
#include "lines.h"
#include "main_menus.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "paths.h"
#include "qt_translation.h"
#include "skin_archive.h"
#include "skin_fonts.h"
#include "stack.h"
#include "tones.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

// Lets gtest print entries in failed comparisons, for example {Dial, 12, disabled}.
void PrintTo(const ShownEntry& entry, std::ostream* os) {
    *os << "{" << entry.text.toStdString() << ", " << entry.command << (entry.enabled ? "" : ", disabled")
        << (entry.separator ? ", separator" : "") << "}";
}

void MainWindowTest::SetUp() {
    ASSERT_TRUE(home_.ok());
    InstallSkinFontSubstitutes();
    InstallQtTranslation();
    for (AccountRecord& slot : g_accounts)
        slot = AccountRecord();
    g_defaultAccount = -1;

    // Every box is recorded. Only YesNo questions take a scripted answer, and an empty script
    // answers No; every other box gets Ok.
    SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
        boxes_.push_back({text, caption, buttons, icon});
        if (buttons != MsgButtons::YesNo)
            return MsgResult::Ok;
        if (answers_.empty())
            return MsgResult::No;
        const MsgResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
    // Keeps the tray the window creates; WaitForStartup waits for this pointer.
    SetTrayIconFactory([this] {
        auto tray = std::make_unique<FakeTray>();
        tray_ = tray.get();
        return tray;
    });
    // Records the entries of each menu and picks the non-separator action whose data equals
    // menuChoice_; if several match, the last one wins. The choice resets to -1 afterwards, so
    // each choice serves one menu only.
    SetPopupMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
        std::vector<ShownEntry> shown;
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            shown.push_back(
                {action->text(), action->data().toInt(), action->isEnabled(), action->isSeparator()});
            if (!action->isSeparator() && action->data().toInt() == menuChoice_)
                chosen = action;
        }
        menus_.push_back(shown);
        menuChoice_ = -1;
        return chosen;
    });

    PrepareUserFiles();
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    // Each test gets fresh free ports for SIP and the start of the RTP range.
    DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?",
           {std::to_string(PickFreeUdpPort()), std::to_string(PickFreeUdpPort())});
    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));
    UseNullSoundDevice(true);
}

void MainWindowTest::TearDown() {
    // A key tone still sounding belongs to the stack that goes now: tests
    // that run one after another in one process must not find it.
    StopKeyTone();
    ShutdownTelephony();
    delete window_;
    window_ = nullptr;
    g_mainWindowHooks = MainWindowHooks();
    // Clears every call id so the next test starts with none.
    for (auto& id : g_callIds)
        id = -1;
    SetPopupMenuRunner(nullptr);
    SetTrayIconFactory(nullptr);
    SetMessageBoxHook(nullptr);
}

void MainWindowTest::StoreAccount(const std::string& srv, const std::string& user, bool enabled,
                                  bool isDefault) {
    DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
           "values (?, ?, 'pw', '300', ?, ?)",
           {srv, user, static_cast<long long>(enabled), static_cast<long long>(isDefault)});
}

void MainWindowTest::CreateWindow() {
    window_ = new CMainDlgWnd();
    ASSERT_TRUE(window_->Create(QStringLiteral("KORVEL QZV T47"), 280, 430));
    // With delete-on-close off, closing the window leaves window_ valid for the delete in
    // TearDown.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
}

void MainWindowTest::WaitForStartup() {
    ASSERT_TRUE(WaitFor([this] { return tray_ != nullptr; }, 5s));
}

Control* MainWindowTest::Find(const char* name) const {
    // Finds nothing before CreateWindow or after TearDown.
    return window_ ? window_->FindControl(QString::fromLatin1(name)) : nullptr;
}

QString MainWindowTest::Text(const char* name) const {
    Control* control = Find(name);
    // A missing control reads as "<missing>", so an assertion fails with a readable value.
    return control ? control->GetText() : QStringLiteral("<missing>");
}

bool MainWindowTest::Visible(const char* name) const {
    Control* control = Find(name);
    return control && control->IsOwnVisible();
}

void MainWindowTest::SetDisplay(const QString& number) {
    Find("edit_dialnum")->SetText(number);
    ShowDialNumber(!number.isEmpty());
}

void MainWindowTest::Click(const char* name) {
    Control* control = Find(name);
    ASSERT_NE(control, nullptr) << name;
    // Clicks the centre of the control, in the control's own coordinates.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void MainWindowTest::Key(int key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(window_, static_cast<Qt::Key>(key), modifiers);
}

void MainWindowTest::Type(const QString& digits) {
    // Each character goes to the window as its Latin-1 key; characters outside Latin-1 become 0.
    for (QChar c : digits)
        QTest::keyClick(window_, c.toLatin1());
}

void MainWindowTest::Notify(const char* name, const char* type, int wParam) {
    // Raises the named notification on the control through the window's paint manager, as if the
    // control had sent it.
    window_->GetPaintManager().SendNotify(Find(name), QString::fromLatin1(type), wParam);
}
