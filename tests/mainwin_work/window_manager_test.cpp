// The main window on an X server with a window manager (Openbox, started by
// under_window_manager.sh): the tray icon brings the window back to the front
// with one click however the desktop minimised and restored it before, and
// keys typed with Alt, Ctrl or Super reach the window but dial nothing.
#include "main_window_fixture.h"

#include "wait_for.h"

#include <QGuiApplication>
#include <QProcess>
#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

namespace {

// Runs xdotool against the test's own X server; its output.
QString XDoTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

class WindowManagerTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
            << "runs on an X server: under_window_manager.sh";
        MainWindowTest::SetUp();
    }

    void Start() {
        ASSERT_NO_FATAL_FAILURE(CreateWindow());
        ASSERT_NO_FATAL_FAILURE(WaitForStartup());
        window_->activateWindow();
        ASSERT_TRUE(InFront());
    }

    QString WindowId() const { return QString::number(window_->winId()); }

    // Mapped and viewable on the X server, as the window manager left it.
    bool Viewable() const {
        return XDoTool({"search", "--onlyvisible", "--name", "KORVEL QZV T47"})
            .split(u'\n')
            .contains(WindowId());
    }

    // Shown, not minimised, the active window, and still so a moment later
    // (a window manager iconifies a window some time after it was mapped).
    bool InFront() {
        auto front = [this] {
            return window_->isVisible() && !window_->isMinimized() && window_->isActiveWindow();
        };
        if (!WaitFor(front, 3s))
            return false;
        PumpEventsFor(400ms);
        return front() && Viewable();
    }

    bool Hidden() {
        if (!WaitFor([this] { return !window_->isVisible(); }, 3s))
            return false;
        PumpEventsFor(400ms);
        return !window_->isVisible() && !Viewable();
    }

    bool Minimised() {
        if (!WaitFor([this] { return window_->isMinimized(); }, 3s))
            return false;
        PumpEventsFor(400ms);
        return window_->isMinimized() && !Viewable();
    }
};

// What happens to the window before the tray icon is clicked.
enum class Before {
    Nothing,                    // shown as started
    MinimisedWithoutTray,       // minimise button while no tray exists, then a tray
    RestoredByDesktopAndHidden, // that, restored through the window manager, then hidden to the tray
};

struct TrayCase {
    const char* name;
    Before before;
};

void PrintTo(const TrayCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayClickTest : public WindowManagerTest, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(TrayClickTest, OneClickBringsTheWindowToTheFrontAndOneHidesIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const TrayCase& c = GetParam();
    if (c.before != Before::Nothing) {
        tray_->trayExists = false;
        Click("minbtn");
        ASSERT_TRUE(Minimised());
        tray_->trayExists = true;
    }
    if (c.before == Before::RestoredByDesktopAndHidden) {
        XDoTool({"windowactivate", "--sync", WindowId()});
        ASSERT_TRUE(InFront()) << "restored by the window manager";
        Click("minbtn");
        ASSERT_TRUE(Hidden()) << "hidden to the tray";
    }
    if (c.before == Before::Nothing) {
        tray_->send(kTrayLeftButtonDown);
        ASSERT_TRUE(Hidden());
    }

    for (int round = 1; round <= 2; ++round) {
        tray_->send(kTrayLeftButtonDown);
        EXPECT_TRUE(InFront()) << "one click brings it back, round " << round;
        EXPECT_TRUE(Find("btn_dial")->IsFocused());
        tray_->send(kTrayLeftButtonDown);
        EXPECT_TRUE(Hidden()) << "one click hides it, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , TrayClickTest,
    ::testing::Values(TrayCase{"ShownAsStarted", Before::Nothing},
                      TrayCase{"MinimisedWithoutATray", Before::MinimisedWithoutTray},
                      TrayCase{"RestoredByTheDesktopThenHidden", Before::RestoredByDesktopAndHidden}),
    [](const ::testing::TestParamInfo<TrayCase>& p) { return std::string(p.param.name); });

TEST_F(WindowManagerTest, DigitsTypedWithAltCtrlOrSuperDialNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    XDoTool({"windowactivate", "--sync", WindowId()});
    ASSERT_TRUE(InFront());
    for (const char* key : {"alt+5", "ctrl+6", "super+7", "alt+KP_8", "ctrl+shift+3", "4"})
        XDoTool({"key", "--clearmodifiers", key});
    EXPECT_TRUE(WaitFor([this] { return Text("edit_dialnum") == QLatin1String("4"); }, 3s))
        << Text("edit_dialnum").toStdString();
    PumpEventsFor(200ms);
    EXPECT_EQ(Text("edit_dialnum").toStdString(), "4");
}

} // namespace
