// The accounts page: the form, new, apply, edit, delete and the default
// outgoing account, with the accounts handed to the real stack.

#include "accounts.h"
#include "cfg_window_fixture.h"
#include "cipher_relay_process.h"
#include "controls.h"
#include "settings_store.h"
#include "sip_accounts.h"
#include "sipp_process.h"
#include "wait_for.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Texts the tests compare against. kRegistering is what a freshly added enabled account shows, and
// kDisabled is what a stored disabled account shows. kNotDefaultable is the message when a
// disabled account would become the outgoing default.
const QString kRegistering = QStringLiteral("注册中..");
const QString kDisabled = QStringLiteral("账号禁用");
const QString kNotDefaultable = QStringLiteral("账号未启用不能设置为呼出账号..");

// Reads an account's URI from the stack, or returns an empty string when pjsua_acc_get_info fails
// for that id. The copy is bounded by slen because a pj_str_t need not end in a null.
std::string AccountUri(int accId) {
    pjsua_acc_info info;
    if (pjsua_acc_get_info(accId, &info) != PJ_SUCCESS)
        return {};
    return std::string(info.acc_uri.ptr, static_cast<size_t>(info.acc_uri.slen));
}

// The stack's account count; tests compare it before and after an action to see accounts added or
// removed.
int StackAccounts() {
    return static_cast<int>(pjsua_acc_get_count());
}

// Types text into an edit one character at a time, as a keyboard would.
void TypeInto(Control* control, const QString& text) {
    // Focus goes to the inner QLineEdit first. Each character is then sent there as a key press
    // and a release that carry that text and no key code. A failed cast aborts only this helper,
    // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    auto* edit = dynamic_cast<Edit*>(control);
    ASSERT_NE(edit, nullptr);
    edit->LineEdit()->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit->LineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit->LineEdit(), &release);
    }
}

} // namespace

TEST_F(CfgWindowTest, ApplyNeedsServerPortExtensionAndPeriodButNoPassword) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    // Form fields in order: server, port, name, password, period and the enabled flag.
    const CfgWindowTest::Form complete{"127.0.0.1", pbx_, "801", "pw", "60", false};
    struct Case {
        const char* what;
        Form form;
        bool stored;
    };
    std::vector<Case> cases;
    // Blanks server, port, name and period in turn, and each such form must be refused. Slot 0
    // therefore stays empty until the last case, where only the password is empty and the account
    // is stored.
    for (int field = 0; field < 4; ++field) {
        Form form = complete;
        QString* texts[] = {&form.server, &form.port, &form.name, &form.period};
        texts[field]->clear();
        cases.push_back({"one required field empty", form, false});
    }
    Form noPassword = complete;
    noPassword.password.clear();
    cases.push_back({"empty password", noPassword, true});

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << cases[i].what << " #" << i);
        ApplyNew(cases[i].form);
        // A non-empty reg_srv marks the slot as used.
        EXPECT_EQ(!g_accounts[0].reg_srv.empty(), cases[i].stored);
        EXPECT_EQ(AccountItems().size(), cases[i].stored ? 1 : 0);
    }
    // Server and port are stored together as host:port; the empty password stays empty.
    EXPECT_EQ(g_accounts[0].reg_srv, "127.0.0.1:" + pbx_.toStdString());
    EXPECT_EQ(g_accounts[0].reg_pwd, "");
}

TEST_F(CfgWindowTest, TheOnlyEnabledAccountBecomesTheDefaultAndRegisters) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    const int before = StackAccounts();
    // Enabled and alone, so it becomes the default, is added to the stack and starts registering.
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});

    const AccountRecord& slot = g_accounts[0];
    EXPECT_EQ(slot.reg_srv, "127.0.0.1:" + pbx_.toStdString());
    EXPECT_EQ(slot.reg_user, "801");
    EXPECT_EQ(slot.display_user, "801");
    EXPECT_EQ(slot.reg_timeout, "60");
    EXPECT_TRUE(slot.is_enable);
    EXPECT_TRUE(slot.is_default);
    EXPECT_EQ(g_defaultAccount, 0);
    ASSERT_NE(slot.acc_id, -1);
    EXPECT_EQ(StackAccounts(), before + 1);
    // The stack's URI is sip:user@host:port, built from the stored fields.
    EXPECT_EQ(AccountUri(slot.acc_id), "sip:801@127.0.0.1:" + pbx_.toStdString());
    EXPECT_EQ(QString::fromStdString(slot.status_text), kRegistering);

    // A trailing " (*)" marks the default account in the list; the status label wraps its text in
    // the window's markup.
    EXPECT_EQ(AccountItems(), QStringList{"801@127.0.0.1:" + pbx_ + " (*)"});
    EXPECT_EQ(AccountSelection(), 0);
    EXPECT_EQ(CfgText("acnt_reg_stat"), "{a}{f 3}" + kRegistering + "{/f}{/a}");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CfgWindowTest, TheOnlyAccountDisabledIsStoredButCannotBeTheDefault) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", false});
    // A disabled account is stored in its slot but not added to the stack (acc_id -1). With no
    // enabled account there is no default (g_defaultAccount -1), and an information box with only
    // OK says so.
    EXPECT_EQ(g_accounts[0].acc_id, -1);
    EXPECT_FALSE(g_accounts[0].is_default);
    EXPECT_EQ(g_defaultAccount, -1);
    EXPECT_EQ(QString::fromStdString(g_accounts[0].status_text), kDisabled);
    EXPECT_EQ(AccountItems(), QStringList{"801@127.0.0.1:" + pbx_});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kNotDefaultable);
    EXPECT_EQ(boxes_[0].caption, "");
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
}

TEST_F(CfgWindowTest, ASecondAccountLeavesTheDefaultAndAFullTableTakesNoMore) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});
    ApplyNew({"127.0.0.2", pbx_, "802", "pw", "60", true});
    // After a new account the first one of the list is shown.
    EXPECT_EQ(AccountItems(), (QStringList{"801@127.0.0.1:" + pbx_ + " (*)", "802@127.0.0.2:" + pbx_}));
    EXPECT_EQ(AccountSelection(), 0);
    EXPECT_EQ(CfgText("acnt_name"), "801");
    // The second enabled account leaves the default on slot 0 but is still added to the stack.
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_FALSE(g_accounts[1].is_default);
    EXPECT_NE(g_accounts[1].acc_id, -1);

    ApplyNew({"127.0.0.3", pbx_, "803", "pw", "60", false});
    // Snapshot of every slot after three accounts. The fourth apply must leave all kAccountSlots
    // slots as they were and open no message box.
    const auto full = g_accounts;
    const size_t shown = boxes_.size();
    ApplyNew({"127.0.0.4", pbx_, "804", "pw", "60", true});
    EXPECT_EQ(AccountItems().size(), 3);
    for (int k = 0; k < kAccountSlots; ++k)
        EXPECT_EQ(g_accounts[k].reg_srv, full[k].reg_srv);
    EXPECT_EQ(boxes_.size(), shown) << "a full table refuses without a message";
}

TEST_F(CfgWindowTest, EditingAnEnabledAccountReplacesItsStackAccountInTheSameSlot) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});
    ApplyNew({"127.0.0.2", pbx_, "802", "pw", "60", true});
    dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(0);
    const int oldId = g_accounts[0].acc_id;
    const int count = StackAccounts();

    CfgFind("acnt_srv")->SetText(QStringLiteral("127.0.0.9"));
    CfgClick("acnt_apply");

    // The old id may be gone or reused by the new account; either way, it no longer carries the
    // old URI.
    EXPECT_FALSE(pjsua_acc_is_valid(oldId) && AccountUri(oldId) == "sip:801@127.0.0.1:" + pbx_.toStdString());
    ASSERT_NE(g_accounts[0].acc_id, -1);
    EXPECT_EQ(AccountUri(g_accounts[0].acc_id), "sip:801@127.0.0.9:" + pbx_.toStdString());
    // One account removed and one added, so the count is unchanged and the default stays on slot
    // 0.
    EXPECT_EQ(StackAccounts(), count);
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_EQ(AccountItems(), (QStringList{"801@127.0.0.9:" + pbx_ + " (*)", "802@127.0.0.2:" + pbx_}));
    EXPECT_EQ(AccountSelection(), 0);

    // Editing the second one keeps it selected and its slot.
    dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(1);
    // Disabling the second account takes it off the stack, while its slot and the list selection
    // stay at 1.
    dynamic_cast<Option*>(CfgFind("acnt_enabled"))->Selected(false);
    CfgClick("acnt_apply");
    EXPECT_EQ(AccountSelection(), 1);
    EXPECT_EQ(g_accounts[1].acc_id, -1);
    EXPECT_EQ(QString::fromStdString(g_accounts[1].status_text), kDisabled);
    EXPECT_EQ(StackAccounts(), count - 1);
}

TEST_F(CfgWindowTest, DeleteAsksFirstAndKeepsTheDefaultIndex) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});
    ApplyNew({"127.0.0.2", pbx_, "802", "pw", "60", true});
    const int count = StackAccounts();

    // answers_ gives the reply for the next message box; No here leaves both accounts.
    answers_ = {MsgResult::No};
    CfgClick("acnt_del");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "确定删除本账号？");
    EXPECT_EQ(boxes_[0].caption, "");
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Question);
    EXPECT_EQ(AccountItems().size(), 2);

    answers_ = {MsgResult::Yes};
    // Yes clears slot 0 and removes its stack account. g_defaultAccount keeps pointing at the now
    // empty slot 0, and the selection moves to the remaining account at list index 0.
    CfgClick("acnt_del");
    EXPECT_EQ(AccountItems(), QStringList{"802@127.0.0.2:" + pbx_});
    EXPECT_TRUE(g_accounts[0].reg_srv.empty());
    EXPECT_EQ(g_accounts[0].acc_id, -1);
    EXPECT_FALSE(g_accounts[0].is_default);
    EXPECT_EQ(g_defaultAccount, 0) << "the default index stays on the deleted slot";
    EXPECT_EQ(StackAccounts(), count - 1);
    EXPECT_EQ(AccountSelection(), 0);
    EXPECT_EQ(CfgText("acnt_name"), "802");

    // The last one: the list empties, the form keeps its texts, and apply
    // does nothing until a new account is started.
    answers_ = {MsgResult::Yes};
    CfgClick("acnt_del");
    EXPECT_EQ(AccountItems(), QStringList());
    EXPECT_EQ(CfgText("acnt_name"), "802");
    // With the list empty, apply stores nothing until acnt_new starts a new account.
    CfgClick("acnt_apply");
    EXPECT_EQ(AccountItems(), QStringList());
    for (const AccountRecord& slot : g_accounts)
        EXPECT_TRUE(slot.reg_srv.empty());
    CfgClick("acnt_new");
    // The account is stored with an empty password and, as the only enabled one, it is marked
    // default.
    FillForm({"127.0.0.3", pbx_, "803", "", "60", true});
    CfgClick("acnt_apply");
    EXPECT_EQ(AccountItems(), QStringList{"803@127.0.0.3:" + pbx_ + " (*)"});

    // Without a selection the question is not asked.
    CfgClick("acnt_new");
    const size_t shown = boxes_.size();
    CfgClick("acnt_del");
    EXPECT_EQ(boxes_.size(), shown);
}

TEST_F(CfgWindowTest, NewClearsTheFormWithItsDefaults) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "90", false});
    CfgClick("acnt_new");
    // acnt_new deselects the list and refills the form: port 8060, period 60, enabled ticked, and
    // focus on the server field.
    EXPECT_EQ(AccountSelection(), -1);
    EXPECT_EQ(CfgText("acnt_srv"), "");
    EXPECT_EQ(CfgText("acnt_name"), "");
    EXPECT_EQ(CfgText("acnt_pwd"), "");
    EXPECT_EQ(CfgText("acnt_port"), "8060");
    EXPECT_EQ(CfgText("acnt_timeout"), "60");
    EXPECT_TRUE(dynamic_cast<Option*>(CfgFind("acnt_enabled"))->IsSelected());
    EXPECT_TRUE(CfgFind("acnt_srv")->IsFocused());
    // The status stays empty while nothing is selected.
    PumpEventsFor(1200ms);
    // Even after 1.2 s of events the label is still empty, because nothing is selected.
    EXPECT_EQ(CfgText("acnt_reg_stat"), "");
}

TEST_F(CfgWindowTest, StoredServersAreShownSplitAtTheFirstColon) {
    struct Case {
        std::string server;
        QString host, port;
    };
    const Case cases[] = {
        {"pbx.local:5060", "pbx.local", "5060"},
        {"pbx.local", "pbx.local", ""},
        {"10.1.1.1:50:60", "10.1.1.1", "50:60"},
    };
    // The window starts first, then the slots are written directly, and only then does the
    // configuration window open, so it lists them.
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    for (int k = 0; k < 3; ++k) {
        g_accounts[k].reg_srv = cases[k].server;
        g_accounts[k].reg_user = g_accounts[k].display_user = "70" + std::to_string(k);
        g_accounts[k].reg_timeout = "60";
    }
    cfg_ = OpenConfigurationWindow();
    ASSERT_NE(cfg_, nullptr);
    ASSERT_EQ(AccountItems().size(), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(cases[k].server);
        dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(k);
        EXPECT_EQ(CfgText("acnt_srv"), cases[k].host);
        EXPECT_EQ(CfgText("acnt_port"), cases[k].port);
    }
}

TEST_F(CfgWindowTest, ChoosingTheSelectedItemAgainKeepsTypedChanges) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", false});
    ApplyNew({"127.0.0.2", pbx_, "802", "pw", "60", false});
    auto* list = dynamic_cast<Combo*>(CfgFind("acnt_list"));
    CfgFind("acnt_name")->SetText(QStringLiteral("typed"));
    // Choosing the item already selected does not reload the form, so the typed name stays; going
    // to item 1 and back reloads the stored 801.
    list->SelectItem(0);
    EXPECT_EQ(CfgText("acnt_name"), "typed");
    list->SelectItem(1);
    list->SelectItem(0);
    EXPECT_EQ(CfgText("acnt_name"), "801");
}

TEST_F(CfgWindowTest, SetOutgoingOnADisabledAccountChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});
    ApplyNew({"127.0.0.2", pbx_, "802", "pw", "60", false});
    dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(1);
    boxes_.clear();
    // Item 1 is disabled, so the click shows kNotDefaultable and the default stays on slot 0.
    CfgNotify("acnt_outgoing", "click");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, kNotDefaultable);
    EXPECT_EQ(g_defaultAccount, 0);
    EXPECT_TRUE(g_accounts[0].is_default);
    EXPECT_FALSE(g_accounts[1].is_default);

    // An enabled one takes the default; the list marks it and keeps the selection.
    ApplyNew({"127.0.0.3", pbx_, "803", "pw", "60", true});
    dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(2);
    // The enabled third account takes the default: g_defaultAccount becomes 2, the (*) marker
    // moves to it and the selection stays on it.
    CfgNotify("acnt_outgoing", "click");
    EXPECT_EQ(g_defaultAccount, 2);
    EXPECT_EQ(AccountItems(), (QStringList{"801@127.0.0.1:" + pbx_, "802@127.0.0.2:" + pbx_,
                                           "803@127.0.0.3:" + pbx_ + " (*)"}));
    EXPECT_EQ(AccountSelection(), 2);
}

TEST_F(CfgWindowTest, TheStatusTimerShowsWhatTheStackReports) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    ApplyNew({"127.0.0.1", pbx_, "801", "pw", "60", true});
    // The test writes only status_text; the window's status timer copies it into the label,
    // wrapped in markup, within the 3 s wait.
    g_accounts[0].status_text = "在线";
    ASSERT_TRUE(WaitFor([&] { return CfgText("acnt_reg_stat") == "{a}{f 3}在线{/f}{/a}"; }, 3s));
}

TEST_F(CfgWindowTest, UserTextsAreShownAsTypedAndLongOnesAreCut) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    const QString longUser(100, QLatin1Char('9'));
    // The server holds a markup tag and the period has nine digits. The stored values are cut to
    // 63 bytes of user, 64 of password and 7 of period, and the list item shows the server as
    // plain text, not as markup.
    ApplyNew({"{b}pbx", "5060", longUser, QString(200, QLatin1Char('p')), "123456789", false});
    EXPECT_EQ(g_accounts[0].reg_user.size(), 63u);
    EXPECT_EQ(g_accounts[0].reg_pwd.size(), 64u);
    EXPECT_EQ(g_accounts[0].reg_timeout, "1234567");
    auto* list = dynamic_cast<Combo*>(CfgFind("acnt_list"));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_FALSE(list->GetItemAt(0)->IsMarkupText());
    EXPECT_TRUE(list->GetItemAt(0)->GetText().endsWith("@{b}pbx:5060"));
}

// Each field takes no more bytes than its slot field keeps, by keyboard or by
// paste, so nothing typed is lost when the account is stored or loaded again.
TEST_F(CfgWindowTest, FieldsTakeNoMoreThanTheSlotKeeps) {
    struct Case {
        const char* field;
        size_t bytes;
    };
    // Each field's limit is the byte size of the slot field it is stored in.
    const Case cases[] = {
        {"acnt_srv", kAccountHostBytes},       {"acnt_port", kAccountPortBytes},
        {"acnt_name", kAccountUserBytes},      {"acnt_pwd", kAccountPasswordBytes},
        {"acnt_timeout", kAccountPeriodBytes},
    };
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    CfgClick("acnt_new");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Control* field = CfgFind(c.field);
        auto* edit = dynamic_cast<Edit*>(field);
        ASSERT_NE(edit, nullptr);
        field->SetText(QString());
        // Typing five characters past the limit in one-byte characters leaves the text exactly at
        // the limit.
        ASSERT_NO_FATAL_FAILURE(
            TypeInto(field, QString(static_cast<qsizetype>(c.bytes) + 5, QLatin1Char('7'))));
        EXPECT_EQ(field->GetText().size(), static_cast<qsizetype>(c.bytes));

        // Three-byte characters: the one that would pass the limit is refused.
        field->SetText(QString());
        // This character takes three bytes in UTF-8, so bytes / 3 of them fit. With a limit of 64,
        // 21 fit (63 bytes), and a 22nd would make 66, so it is refused.
        const QString wide(static_cast<qsizetype>(c.bytes / 3), QChar(0x5bc6));
        ASSERT_NO_FATAL_FAILURE(TypeInto(field, wide + QChar(0x5bc6)));
        EXPECT_EQ(field->GetText(), wide);
        // QLineEdit::insert, as a paste would, is refused as a whole, not cut down to the room
        // that is left.
        edit->LineEdit()->insert(QString(static_cast<qsizetype>(c.bytes), QLatin1Char('x')));
        EXPECT_EQ(field->GetText(), wide);
    }
}

// The longest password is typed into the form, registers, is saved at quit
// and registers again after the next start's load; one more character
// cannot be typed.
TEST_F(CfgWindowTest, PasswordAtTheLimitSurvivesSaveRestartAndRegistration) {
    // A password exactly kAccountPasswordBytes long, cycling through a to z.
    std::string password;
    for (size_t i = 0; i < kAccountPasswordBytes; ++i)
        password += static_cast<char>('a' + i % 26);
    SippProcess sipp;
    // One registration from the form, one after the load.
    SippProcess::Options registrar{
        SippScenario("registrar_challenge.xml"),
        "801",
        {"-set", "realm", "pbx.test", "-set", "password", QString::fromStdString(password)}};
    // Two registrations are expected, one after apply from the form and one after the reload; SIPp
    // challenges each and checks its digest against this password.
    registrar.calls = 2;
    ASSERT_TRUE(sipp.start(registrar)) << sipp.output().toStdString();
    CipherRelayProcess relay;
    // The account points at the relay started with SIPp's address; the relay's own address is
    // split at the first colon into the form's server and port.
    ASSERT_TRUE(relay.start({sipp.address()}));
    const std::string server = relay.address();
    const size_t colon = server.find(':');

    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    CfgClick("acnt_new");
    FillForm({QString::fromStdString(server.substr(0, colon)),
              QString::fromStdString(server.substr(colon + 1)), "801", "", "300", true});
    // One character past the limit is typed, and the edit keeps only the full password.
    ASSERT_NO_FATAL_FAILURE(TypeInto(CfgFind("acnt_pwd"), QString::fromStdString(password + "z")));
    EXPECT_EQ(CfgText("acnt_pwd").toStdString(), password);
    ASSERT_NO_FATAL_FAILURE(CfgClick("acnt_apply"));
    EXPECT_EQ(g_accounts[0].reg_pwd, password);
    // Waits for the slot to report online; if it does not within 20 s, its status_text is printed.
    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;

    // Quit's save, then the next start's load from the table.
    SaveSettingsAndAccounts();
    // Saving, then wiping every slot and the default before LoadAccounts, stands in for a restart:
    // the password must come back from what was saved.
    for (AccountRecord& slot : g_accounts)
        slot = AccountRecord();
    g_defaultAccount = -1;
    LoadAccounts();
    EXPECT_EQ(g_accounts[0].reg_pwd, password);
    ASSERT_TRUE(WaitFor([] { return g_accounts[0].online; }, 20s)) << g_accounts[0].status_text;

    // SIPp checked both digests against the password.
    ASSERT_TRUE(sipp.waitForExit());
    EXPECT_EQ(sipp.exitCode(), 0) << sipp.output().toStdString() << sipp.errors().toStdString();
}
