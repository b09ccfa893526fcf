// Tray icon and balloon, the two popup menus and their commands, the quit
// routes, help and about, the web link and the session's end.
#include "main_window_fixture.h"

#include "accounts.h"
#include "database.h"
#include "main_menus.h"
#include "settings.h"
#include "stack.h"
#include "wait_for.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// The text expected as the tray tooltip and as every balloon's title.
const QString kVersion = QStringLiteral("KORVEL QZV T47 V2.0.5");

// Fills one account slot for the balloon and menu tests: registered and shown user are the same,
// and the slot is always enabled. acc_id links the slot to the stack's account.
void SetSlot(int slot, const char* user, const char* srv, bool online, bool isDefault, const char* status,
             int accId) {
    AccountRecord& a = g_accounts[slot];
    a.reg_user = a.display_user = user;
    a.reg_srv = srv;
    a.online = online;
    a.is_default = isDefault;
    a.is_enable = true;
    a.status_text = status;
    a.acc_id = accId;
}

TEST_F(MainWindowTest, TrayIconComesWithTheWelcomeBalloon) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    EXPECT_TRUE(tray_->shown);
    EXPECT_EQ(tray_->toolTip, kVersion);
    ASSERT_EQ(tray_->balloons.size(), 1u);
    EXPECT_EQ(tray_->balloons[0].title, kVersion);
    EXPECT_EQ(tray_->balloons[0].text,
              QString::fromUtf8("账号状态在这里更新显示...\r\n"
                                "鼠标移动到托盘区域图标上获取更多信息，点击显示或隐藏主界面。"));
}

TEST_F(MainWindowTest, BalloonListsTheAccountsOnceUntilItIsGone) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    SetSlot(0, "801", "10.0.0.1:5060", true, false, "在线", 0);
    SetSlot(1, "802", "10.0.0.2:5060", false, true, "注册中..", 1);

    // The welcome balloon still counts as up, so a pointer move over the icon adds no balloon.
    tray_->send(kTrayMouseMove); // the welcome balloon is still taken to be up
    ASSERT_EQ(tray_->balloons.size(), 1u);

    // A timeout or a hide message clears the "balloon up" state, and the next move shows the
    // account list. Each line ends with "\r\n" and starts with "(*) " for the default slot or a
    // single space otherwise.
    tray_->send(kTrayBalloonTimeout);
    tray_->send(kTrayMouseMove);
    ASSERT_EQ(tray_->balloons.size(), 2u);
    EXPECT_EQ(tray_->balloons[1].title, kVersion);
    EXPECT_EQ(tray_->balloons[1].text,
              QString::fromUtf8(" 801@10.0.0.1:5060 在线\r\n(*) 802@10.0.0.2:5060 注册中..\r\n"));

    // While the list balloon is up, a status change shows nothing until the balloon has gone.
    // After that, the next move shows the new text.
    g_accounts[1].status_text = "在线"; // a change while the balloon is up shows nothing
    tray_->send(kTrayMouseMove);
    EXPECT_EQ(tray_->balloons.size(), 2u);

    tray_->send(kTrayBalloonHide);
    tray_->send(kTrayMouseMove);
    ASSERT_EQ(tray_->balloons.size(), 3u);
    EXPECT_TRUE(tray_->balloons[2].text.endsWith(QString::fromUtf8("(*) 802@10.0.0.2:5060 在线\r\n")));
}

// With no accounts the list balloon is empty text, yet it still counts as up, so a second move
// adds nothing.
TEST_F(MainWindowTest, BalloonWithoutAccountsIsEmpty) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    tray_->send(kTrayBalloonTimeout);
    tray_->send(kTrayMouseMove);
    ASSERT_EQ(tray_->balloons.size(), 2u);
    EXPECT_EQ(tray_->balloons[1].text, "");
    tray_->send(kTrayMouseMove);
    EXPECT_EQ(tray_->balloons.size(), 2u);
}

TEST_F(MainWindowTest, IconClickHidesAndShowsTheWindow) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    tray_->send(kTrayLeftButtonDown);
    EXPECT_FALSE(window_->isVisible());
    tray_->send(kTrayBalloonClick);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->isMinimized());
    // A balloon click restores a hidden window un-minimised and puts the focus on the dial button.
    EXPECT_TRUE(Find("btn_dial")->IsFocused() || Find("btn_dial")->hasFocus());
}

TEST_F(MainWindowTest, MinimiseButtonHidesToTheTrayOnlyWhenThereIsOne) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // Before start-up there is no tray icon, so minimise really minimises. showNormal below undoes
    // this so the next click starts from a normal window.
    Click("minbtn"); // no tray icon yet
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
    window_->showNormal();

    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    Click("minbtn");
    EXPECT_FALSE(window_->isVisible());
    tray_->send(kTrayLeftButtonDown);
    ASSERT_TRUE(window_->isVisible());

    // With trayExists false the button falls back to a plain minimise, even after a tray icon has
    // been made.
    tray_->trayExists = false; // a desktop without a tray host
    Click("minbtn");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
}

TEST_F(MainWindowTest, MainMenuEntriesAndCommands) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    tray_->send(kTrayRightButtonUp);
    ASSERT_EQ(menus_.size(), 1u);
    const std::vector<ShownEntry> expected{
        {QString::fromUtf8("配置(&C)"), 300},
        {QString::fromUtf8("关于(&A)"), 301},
        {QString(), 0, true, true},
        {QString::fromUtf8("退出(&Q)"), 302},
    };
    EXPECT_EQ(menus_[0], expected);

    // The context menu of the window is the same menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), window_->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window_, &event);
    ASSERT_EQ(menus_.size(), 2u);
    EXPECT_EQ(menus_[1], expected);

    // menuChoice_ is the command the menu hook returns. The about box only appears after the menu
    // has closed, hence the wait.
    menuChoice_ = 301;
    tray_->send(kTrayRightButtonUp);
    EXPECT_TRUE(boxes_.empty()) << "the command arrives after the menu has closed";
    ASSERT_TRUE(WaitFor([this] { return !boxes_.empty(); }, 2s));
    EXPECT_TRUE(boxes_[0].text.startsWith(kVersion));
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);

    // Command 300 leads nowhere: after a short wait the box count is still one.
    menuChoice_ = 300; // no configuration window in this program yet: nothing happens
    tray_->send(kTrayRightButtonUp);
    QTest::qWait(50);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(MainWindowTest, OutgoingMenuListsSlotsWithAServerAndChangesTheDefault) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    // Slot 1 has no server and is left out of the menu. Each slot's command is 500 plus its index,
    // so slot 2 becomes 502.
    SetSlot(0, "801", "10.0.0.1:5060", true, true, "在线", 0);
    SetSlot(2, "803", "10.0.0.3:5060", false, false, "超时", 2);
    g_defaultAccount = 0;

    Click("stat_ext");
    ASSERT_EQ(menus_.size(), 1u);
    const std::vector<ShownEntry> expected{
        {QString::fromUtf8("请选择呼出时默认账号"), 0},
        {QString(), 0, true, true},
        {QStringLiteral("801@10.0.0.1:5060"), 500},
        {QStringLiteral("803@10.0.0.3:5060"), 502, false},
    };
    EXPECT_EQ(menus_[0], expected);
    EXPECT_TRUE(Find("btn_dial")->IsFocused());

    struct Choice {
        int command;
        int defaultAfter;
    };
    // Slot 2 is now registered, so choosing it can make it the default.
    g_accounts[2].online = true;
    const Choice choices[] = {
        {502, 2}, // registered now: chosen
        {0, 2},   // the title entry does nothing
        {501, 2}, // a slot never added to the stack
        {500, 0},
    };
    for (const Choice& c : choices) {
        menuChoice_ = c.command;
        Click("stat_ext"); // the focus went back to btn_dial, so this raises "setfocus" again
        QTest::qWait(20);
        EXPECT_EQ(g_defaultAccount, c.defaultAfter) << c.command;
        for (int slot = 0; slot < kAccountSlots; ++slot)
            EXPECT_EQ(g_accounts[slot].is_default, slot == c.defaultAfter) << c.command << " slot " << slot;
    }
    // One menu from the first click plus one for each of the four choices.
    EXPECT_EQ(menus_.size(), 5u);
}

TEST_F(MainWindowTest, QuitAnsweredNoChangesNothingWhicheverWayItIsAsked) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    // The level 77 exists only in memory. Reading 30 from the database after all four routes shows
    // that no route saved anything.
    g_settings.snd_rx_level = 77; // changed in memory, not yet saved
    struct Route {
        const char* what;
        std::function<void()> ask;
    };
    const Route routes[] = {
        {"close button", [this] { Click("closebtn"); }},
        {"system close command", [this] { window_->SendSysCommand(SysCommand::Close); }},
        {"window close request", [this] { window_->close(); }},
        {"menu quit entry",
         [this] {
             menuChoice_ = 302;
             tray_->send(kTrayRightButtonUp);
             QTest::qWait(20);
         }},
    };
    // Each route must add exactly one yes/no question and leave the window, telephony and tray as
    // they were.
    for (const Route& route : routes) {
        const size_t before = boxes_.size();
        route.ask();
        ASSERT_EQ(boxes_.size(), before + 1) << route.what;
        EXPECT_EQ(boxes_.back().text, QString::fromUtf8("确认退出？")) << route.what;
        EXPECT_EQ(boxes_.back().buttons, MsgButtons::YesNo);
        EXPECT_EQ(boxes_.back().icon, MsgIcon::Question);
        EXPECT_TRUE(window_->isVisible()) << route.what;
        EXPECT_TRUE(TelephonyRunning()) << route.what;
        EXPECT_TRUE(tray_->shown) << route.what;
    }
    int stored = 0;
    DbQuery("select snd_rx_level from system", {},
            [&](const DbRow& row) { row.ReadInt("snd_rx_level", stored); });
    EXPECT_EQ(stored, 30);
}

TEST_F(MainWindowTest, SessionEndSavesWithoutAsking) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    g_settings.snd_tx_level = 64;
    // Session end saves the in-memory level (64 read back) and shows no question at all.
    window_->OnSessionEnd();
    EXPECT_TRUE(boxes_.empty());
    int stored = 0;
    DbQuery("select snd_tx_level from system", {},
            [&](const DbRow& row) { row.ReadInt("snd_tx_level", stored); });
    EXPECT_EQ(stored, 64);
}

TEST_F(MainWindowTest, HelpButtonShowsTheHelpText) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Click("btn_help");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.startsWith(QString::fromUtf8("1)点击右键进行软电话配置。")));
    EXPECT_EQ(boxes_[0].caption, "");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::Ok);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler calls the handler by its slot name "open", so this must be a slot, and the moc
    // include below is needed for Q_OBJECT.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(MainWindowTest, WebLinkOpensItsAddress) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    Click("link_url");
    // The handler is removed before the catcher goes out of scope, so no later http open reaches a
    // destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].host(), Text("link_url"));
}

} // namespace

#include "tray_menus_test.moc"

namespace {

// The real message box of a click, answered by the test once it is up: the
// texts of its buttons, left to right.
QStringList RealBoxButtons(const std::function<void()>& click, const QString& screenshot) {
    // With the hook removed a real QMessageBox appears, and click() blocks in its loop. The 50 ms
    // timer polls for the active modal box and reads it from inside that loop.
    SetMessageBoxHook(nullptr);
    QStringList buttons;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        answer.stop();
        QList<QAbstractButton*> shown = box->buttons();
        // Buttons are sorted by x so the list reads left to right, whatever order buttons() gives.
        std::sort(shown.begin(), shown.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
        for (QAbstractButton* button : shown)
            buttons << button->text();
        QDir().mkpath(QStringLiteral(QZV_SCREENSHOT_DIR));
        box->grab().save(QStringLiteral(QZV_SCREENSHOT_DIR "/") + screenshot);
        // No, or the one button there is.
        QAbstractButton* no = box->button(QMessageBox::No);
        (no ? no : shown.constFirst())->click();
    });
    answer.start();
    // A safety net: after 20 s any modal widget still open is closed, so click() returns even if
    // the poller never found a box.
    QTimer::singleShot(20s, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // click() returns only after the box is answered, so the button texts are already filled in.
    click();
    return buttons;
}

} // namespace

TEST_F(MainWindowTest, MessageBoxButtonsSpeakChinese) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    const QStringList quit =
        RealBoxButtons([this] { Click("closebtn"); }, QStringLiteral("mainwork_quit_question.png"));
    // The question's buttons carry Yes/No accelerators; answering No leaves the window up.
    EXPECT_EQ(quit.join(u'|').toStdString(), "是(&Y)|否(&N)");
    EXPECT_TRUE(window_->isVisible()) << "answered No";

    const QStringList help =
        RealBoxButtons([this] { Click("btn_help"); }, QStringLiteral("mainwork_help_box.png"));
    EXPECT_EQ(help.join(u'|').toStdString(), "确定");
}
