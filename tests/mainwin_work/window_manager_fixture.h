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

// A place on the 800 x 600 screen that no window covers.
inline const QPoint kOffEveryWindow(5, 595);
// Moves the real pointer there through the X server and lets the program see it.
void MovePointer(const QPoint& global);

// Colours on screen: within 3 of each other in red, green and blue; the
// skin's see-through key #FF00FF; how many pixels of a picture show the key.
bool Near(QRgb a, QRgb b);
bool IsKey(QRgb pixel);
int KeyPixels(const QImage& shown);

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

    // A dialog created at 600 x 400 as the main window's buttons open them,
    // centred, shown and active; null when it cannot be created.
    static SkinWindow* OpenDialog(SkinWindow* dialog) {
        if (!dialog->Create(QStringLiteral("KORVEL QZV T47"), 600, 400))
            return nullptr;
        dialog->CenterWindow();
        dialog->show();
        WaitFor([dialog] { return dialog->isActiveWindow(); }, std::chrono::seconds(3));
        PumpEventsFor(std::chrono::milliseconds(400));
        return dialog;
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
