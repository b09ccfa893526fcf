// The main window on an X server with a window manager (Openbox, started by
// under_window_manager.sh): the tray icon brings the window back to the front
// with one click however the desktop minimised and restored it before, keys
// typed with Alt, Ctrl or Super reach the window but dial nothing, and what
// the screen shows of the windows: buttons under the real pointer, caption
// buttons without magenta, the number display. Screenshots go to the build
// folder.
#include "window_manager_fixture.h"

#include "controls.h"
#include "dlg_addr.h"
#include "dlg_cfg.h"
#include "dlg_his.h"
#include "drawn_text.h"
#include "wait_for.h"

#include <QApplication>
#include <chrono>
#include <functional>
#include <ostream>

using namespace std::chrono_literals;

namespace {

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

// A button under the real pointer is hot; clicked, the window hides to the
// tray, the pointer goes elsewhere, and the window brought back shows the
// button as it was before the pointer came.
TEST_F(WindowManagerTest, MinimiseButtonIsNormalAgainAfterTheWindowIsHiddenAndShown) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Control* minimise = Find("minbtn");
    ASSERT_NE(minimise, nullptr);
    const QRect button(minimise->mapTo(window_, QPoint(0, 0)), minimise->size());
    const QImage normal = minimise->grab().toImage();
    const QImage normalOnScreen = OnScreen(window_, button, "wm_minbtn_before.png");
    const QPoint at = minimise->mapToGlobal(minimise->rect().center());
    XDoTool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    ASSERT_TRUE(WaitFor([&] { return minimise->grab().toImage() != normal; }, 3s)) << "hot under the pointer";
    PumpEventsFor(200ms);
    EXPECT_FALSE(OnScreen(window_, button, "wm_minbtn_hot.png") == normalOnScreen);
    OnScreen(window_, {0, 0, window_->width(), 30}, "wm_minbtn_hot_x4.png", 4);

    XDoTool({"click", "1"});
    ASSERT_TRUE(Hidden()) << "hidden to the tray";
    XDoTool({"mousemove", "--sync", "5", "595"}); // where a panel's tray would be
    tray_->send(kTrayLeftButtonDown);
    ASSERT_TRUE(InFront());
    PumpEventsFor(200ms);
    EXPECT_TRUE(minimise->grab().toImage() == normal);
    EXPECT_TRUE(OnScreen(window_, button, "wm_minbtn_after_hide_and_show.png") == normalOnScreen)
        << "as the screen shows it";
    OnScreen(window_, {0, 0, window_->width(), 30}, "wm_minbtn_after_hide_and_show_x4.png", 4);
}

// Pixels the screen shows in the magenta of the pictures' see-through key:
// every channel within 127 of #FF00FF.
int MagentaPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) >= 128 && qGreen(p) <= 127 && qBlue(p) >= 128;
        }
    return count;
}

// The dialogs' caption buttons, as they are and hot under the real pointer,
// show no magenta, and their help buttons are readable.
TEST_F(WindowManagerTest, DialogsShowCaptionButtonsWithoutMagentaAndReadableHelp) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto shown = [](SkinWindow* window) -> SkinWindow* {
        if (!window->Create(QStringLiteral("KORVEL QZV T47"), 600, 400))
            return nullptr;
        window->CenterWindow();
        window->show();
        return window;
    };
    struct Dialog {
        const char* name;
        std::function<SkinWindow*()> open;
    };
    const Dialog dialogs[] = {
        {"history", [&] { return shown(new CDlgHisWnd); }},
        {"addressbook", [&] { return shown(new CDlgAddrWnd); }},
        {"configuration", [] { return static_cast<SkinWindow*>(OpenConfigurationWindow()); }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        SkinWindow* dialog = d.open();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([dialog] { return dialog->isActiveWindow(); }, 3s));
        PumpEventsFor(400ms);
        Control* minimise = dialog->FindControl(QStringLiteral("minbtn"));
        Control* close = dialog->FindControl(QStringLiteral("closebtn"));
        ASSERT_TRUE(minimise && close);
        const QRect buttons = QRect(minimise->mapTo(dialog, QPoint(0, 0)), minimise->size())
                                  .united(QRect(close->mapTo(dialog, QPoint(0, 0)), close->size()))
                                  .adjusted(-2, -2, 2, 2);
        const QString prefix = QStringLiteral("wm_%1_caption_").arg(QLatin1String(d.name));
        EXPECT_EQ(MagentaPixels(OnScreen(dialog, buttons, prefix + "normal_x4.png", 4)), 0);
        for (Control* button : {minimise, close}) {
            const QPoint at = button->mapToGlobal(button->rect().center());
            XDoTool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
            PumpEventsFor(300ms);
            const QString look = button == minimise ? "minimise_hot" : "close_hot";
            EXPECT_EQ(MagentaPixels(OnScreen(dialog, buttons, prefix + look + "_x4.png", 4)), 0)
                << look.toStdString();
        }
        XDoTool({"mousemove", "--sync", "5", "595"});
        if (Control* help = dialog->FindControl(QStringLiteral("btn_help")); help && help->isVisible()) {
            EXPECT_GE(DrawnTextContrast(help), kReadableContrast);
            const QRect area = QRect(help->mapTo(dialog, QPoint(0, 0)), help->size()).adjusted(-90, -6, 6, 6);
            OnScreen(dialog, area, QStringLiteral("wm_%1_help_x4.png").arg(QLatin1String(d.name)), 4);
        }
        delete dialog;
        PumpEventsFor(200ms);
    }
}

// A number longer than the display shows its newest digits, on screen too.
TEST_F(WindowManagerTest, NumberDisplayShowsTheEndOfALongNumber) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString number = QStringLiteral("1234567890123456789012345");
    Type(number);
    PumpEventsFor(200ms);
    Control* display = Find("edit_dialnum");
    ASSERT_EQ(display->GetText(), number);
    const TextPlacement placed = display->GetTextPlacement();
    EXPECT_TRUE(placed.shown.startsWith(QChar(0x2026))) << placed.shown.toStdString();
    EXPECT_TRUE(number.endsWith(placed.shown.mid(1))) << placed.shown.toStdString();
    const QRect panel(0, display->mapTo(window_, QPoint(0, 0)).y() - 24, window_->width(), 70);
    OnScreen(window_, panel, "wm_number_display_25_digits_x2.png", 2);
    OnScreen(window_, window_->rect(), "wm_main_window_25_digits.png");
}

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
