#pragma once

// The main window on an X server with a window manager (Openbox, started by
// under_window_manager.sh), driven through the X server with xdotool.
#include "main_window_fixture.h"

#include "wait_for.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <chrono>
#include <vector>

// Runs xdotool against the test's own X server; its output.
QString XDoTool(const QStringList& args);

class WindowManagerTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb"))
            << "runs on an X server: under_window_manager.sh";
        MainWindowTest::SetUp();
    }

    void TearDown() override {
        // Deleting one window may take other top-level widgets with it.
        std::vector<QPointer<SkinWindow>> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<SkinWindow*>(widget); dialog && dialog != window_)
                dialogs.emplace_back(dialog);
        for (const QPointer<SkinWindow>& dialog : dialogs)
            delete dialog.data();
        MainWindowTest::TearDown();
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
        if (!WaitFor(front, std::chrono::seconds(3)))
            return false;
        PumpEventsFor(std::chrono::milliseconds(400));
        return front() && Viewable();
    }

    bool Hidden() {
        if (!WaitFor([this] { return !window_->isVisible(); }, std::chrono::seconds(3)))
            return false;
        PumpEventsFor(std::chrono::milliseconds(400));
        return !window_->isVisible() && !Viewable();
    }

    bool Minimised() {
        if (!WaitFor([this] { return window_->isMinimized(); }, std::chrono::seconds(3)))
            return false;
        PumpEventsFor(std::chrono::milliseconds(400));
        return window_->isMinimized() && !Viewable();
    }
};

// What the X server shows of a control, and the same enlarged for a person to
// look at in the build folder's screenshots.
QImage OnScreen(const QWidget* widget, const QRect& area, const QString& screenshot, int zoom = 1);
