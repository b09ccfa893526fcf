// The configuration window as a whole: one at a time, the ways it closes,
// its state when it opens, page switching, the timers and a picture of each
// page.

#include "cfg_window_fixture.h"
#include "controls.h"
#include "list.h"
#include "main_menus.h"
#include "settings.h"
#include "skin_archive.h"
#include "wait_for.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Collects only the visible configuration windows among the top-level widgets, so a window that is
// closing but not yet deleted no longer counts toward the one-at-a-time check.
std::vector<CDlgCfgWnd*> OpenCfgWindows() {
    std::vector<CDlgCfgWnd*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* cfg = qobject_cast<CDlgCfgWnd*>(widget); cfg && cfg->isVisible())
            found.push_back(cfg);
    return found;
}

} // namespace

TEST_F(CfgWindowTest, TheMenuCommandOpensOneWindowAtATime) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    EXPECT_FALSE(g_cfgDialogOpen);

    window_->OnCommand(kCmdConfiguration);
    ASSERT_EQ(OpenCfgWindows().size(), 1u);
    EXPECT_TRUE(g_cfgDialogOpen);
    // Held as a QPointer so it turns null once the window deletes itself, which lets the wait
    // below notice the deletion without touching freed memory.
    QPointer<CDlgCfgWnd> first = OpenCfgWindows().front();
    EXPECT_EQ(first->windowTitle(), "KORVEL QZV T47");
    EXPECT_EQ(first->size(), QSize(500, 300));

    // A second command while a window is already shown must not add another, so the count stays at
    // one.
    window_->OnCommand(kCmdConfiguration);
    EXPECT_EQ(OpenCfgWindows().size(), 1u);

    first->Close();
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }, 5s)) << "the window deletes itself when closed";
    EXPECT_FALSE(g_cfgDialogOpen);

    window_->OnCommand(kCmdConfiguration);
    ASSERT_EQ(OpenCfgWindows().size(), 1u);
    // The reopened window is kept in cfg_ for the fixture, as OpenCfg would do.
    cfg_ = OpenCfgWindows().front();
}

// Every way of closing clears the open flag and ends a running loop-back test.
TEST_F(CfgWindowTest, EveryWayOfClosingClearsTheFlagAndStopsTheTest) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    // Each way is a callback, so every close path runs through the same start-test, close, check
    // sequence below.
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"close button", [this] { CfgClick("closebtn"); }},
        {"Escape", [this] { QTest::keyClick(cfg_, Qt::Key_Escape); }},
        {"Escape in an edit",
         [this] {
             // Focus goes into the server edit first, so the Escape reaches the embedded line edit
             // rather than the window itself.
             CfgFind("acnt_srv")->SetFocus();
             QTest::keyClick(dynamic_cast<Edit*>(CfgFind("acnt_srv"))->LineEdit(), Qt::Key_Escape);
         }},
        {"system close", [this] { cfg_->SendSysCommand(SysCommand::Close); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Every pass ends with the window deleted and cfg_ null, so each later way reopens it;
        // only the first pass uses the window from OpenCfg.
        if (!cfg_) {
            cfg_ = OpenConfigurationWindow();
            ASSERT_NE(cfg_, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(cfg_));
        }
        // The loop-back is started on the hardware page before closing; otherwise the check that
        // closing stops it would pass trivially.
        CfgClick("cfg_adv");
        CfgClick("hw_test");
        ASSERT_TRUE(WaitForLoopback(true));
        way.close();
        ASSERT_TRUE(WaitFor([&] { return cfg_.isNull(); }, 5s));
        EXPECT_FALSE(g_cfgDialogOpen);
        EXPECT_TRUE(WaitForLoopback(false));
    }
}

TEST_F(CfgWindowTest, OpensOnTheAccountsPageWithTheLayoutsSliders) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    // Stored levels of 70 and 5 are set before opening, yet both sliders read 30, so the sliders
    // start from the layout and not from the settings.
    g_settings.snd_rx_level = 70;
    g_settings.snd_tx_level = 5;
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    EXPECT_EQ(Page(), 0);
    EXPECT_TRUE(CfgVisible("cfg_basic_list"));
    EXPECT_FALSE(CfgVisible("cfg_adv_list"));
    EXPECT_EQ(dynamic_cast<List*>(CfgFind("cfg_basic_list"))->GetCurSel(), 0);
    EXPECT_EQ(dynamic_cast<Slider*>(CfgFind("slider_mic"))->GetValue(), 30);
    EXPECT_EQ(dynamic_cast<Slider*>(CfgFind("slider_spk"))->GetValue(), 30);
    EXPECT_EQ(CfgText("hw_test"), "硬件测试");
    // The device lists hold nothing of the stack's until the hardware group is chosen.
    EXPECT_EQ(CfgFind("mic_list")->GetCount(), 1);
    EXPECT_EQ(CfgFind("spk_list")->GetCount(), 1);
}

TEST_F(CfgWindowTest, WithoutAccountsTheStatusKeepsTheLayoutTextUntilTheFirstTick) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    EXPECT_EQ(AccountItems(), QStringList());
    // Right after opening, the status still shows the layout's markup; the 3 s wait shows the
    // first timer tick empties it when there are no accounts.
    EXPECT_EQ(CfgText("acnt_reg_stat"), "{x 30}{a}{f 3}注册中...{/f}{/a}");
    ASSERT_TRUE(WaitFor([&] { return CfgText("acnt_reg_stat").isEmpty(); }, 3s));
}

TEST_F(CfgWindowTest, PagesFollowTheGroupButtonsAndItemClicksOnly) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    struct Step {
        const char* what;
        std::function<void()> act;
        int page;
        bool basicListShown;
    };
    // Steps run in order and each starts from the previous page; for example, the keyboard
    // selection starts on page 2 from the double click and must leave it there.
    const Step steps[] = {
        {"click cfg_adv", [this] { CfgClick("cfg_adv"); }, 1, false},
        {"click item cfg_basic_adv", [this] { CfgClick("cfg_basic_adv"); }, 2, false},
        {"click item cfg_basic_hw", [this] { CfgClick("cfg_basic_hw"); }, 1, false},
        {"double click cfg_basic_adv",
         [this] { QTest::mouseDClick(CfgFind("cfg_basic_adv"), Qt::LeftButton); }, 2, false},
        // A selection change without a click (the keyboard) leaves the page.
        {"select cfg_basic_hw without a click",
         [this] { dynamic_cast<List*>(CfgFind("cfg_adv_list"))->SelectItem(0); }, 2, false},
        {"click cfg_basic", [this] { CfgClick("cfg_basic"); }, 0, true},
        {"click item cfg_basic_acnt", [this] { CfgClick("cfg_basic_acnt"); }, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Page(), step.page);
        EXPECT_EQ(CfgVisible("cfg_basic_list"), step.basicListShown);
        EXPECT_EQ(CfgVisible("cfg_adv_list"), !step.basicListShown);
    }
    // A group button selects the group's first item.
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    CfgClick("cfg_basic");
    CfgClick("cfg_adv");
    EXPECT_EQ(dynamic_cast<List*>(CfgFind("cfg_adv_list"))->GetCurSel(), 0);
}

TEST_F(CfgWindowTest, TheMetersFollowTheSoundDeviceFromTheStart) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    // The layout starts them at 10; the null device delivers silence.
    auto* mic = dynamic_cast<Progress*>(CfgFind("mic_detect"));
    auto* spk = dynamic_cast<Progress*>(CfgFind("spk_detect"));
    // The meters must still hold the layout's 10 before any tick, so the later drop to 1 comes
    // from the silent null device.
    ASSERT_EQ(mic->GetValue(), 10);
    ASSERT_TRUE(WaitFor([&] { return mic->GetValue() == 1 && spk->GetValue() == 1; }, 2s));
}

TEST_F(CfgWindowTest, ALayoutThatCannotBeBuiltEndsTheProgramAndLeavesTheFlagClear) {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    // The archive name is restored right after the failed open, before any assertion could end the
    // test early.
    SetResourceZip(QStringLiteral("no-such-archive.dat"));
    EXPECT_EQ(OpenConfigurationWindow(), nullptr);
    SetResourceZip(QStringLiteral("qmx2.dat"));
    EXPECT_FALSE(g_cfgDialogOpen);
    // boxes_ records each message box shown, so the last entry is the error from the failed build.
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Missing skin data..");
    EXPECT_EQ(boxes_.back().caption, "ERROR");
    EXPECT_EQ(boxes_.back().icon, MsgIcon::Error);
}

TEST_F(CfgWindowTest, Screenshots) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    g_settings.rcd_path = "/home/user/recordings";
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    // Two accounts go in first so the accounts picture shows a filled list; the first uses the
    // local pbx_ port.
    ApplyNew({"127.0.0.1", pbx_, "801", "secret", "60", true});
    ApplyNew({"pbx.example.org", "5060", "802", "", "300", false});
    const QString dir = QStringLiteral(QZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    auto shoot = [&](const char* name) {
        // Events are pumped for 400 ms so timers can update the meters and status before the grab.
        PumpEventsFor(400ms);
        const QPixmap shot = cfg_->grab();
        ASSERT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(dir + QLatin1Char('/') + QLatin1String(name)));
    };
    // Selecting the first account fills the fields for the accounts picture.
    dynamic_cast<Combo*>(CfgFind("acnt_list"))->SelectItem(0);
    shoot("cfgwin_accounts.png");
    CfgClick("cfg_adv");
    // The loop-back is started so the hardware picture shows the running test and its stop
    // caption.
    CfgClick("hw_test");
    shoot("cfgwin_hardware.png");
    CfgClick("cfg_basic_adv");
    shoot("cfgwin_advanced.png");
}
