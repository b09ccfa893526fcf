// The skinned window frame: hit testing, creation failures, Escape, caption
// button swap, rounded region, minimum size and window timers.
#include "frame_hit_test.h"
#include "layout_xml.h"
#include "message_box.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QtTest>
#include <thread>

// Lets HitCode serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(HitCode)

namespace {
// The size Open creates every window at, so the hit-test rows and the real windows share one
// client area.
const QSize kClient(280, 430);
// Left, top, right and bottom size bands. The caption margins are left and right insets, with the
// bottom value as the band's height from the top.
const QMargins kSizeBox(4, 4, 6, 6);
const QMargins kCaption(0, 0, 0, 30);
} // namespace

class FrameTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    // One message box seen by the hook, so tests can check its text, caption and icon without a
    // real box appearing.
    struct Box {
        QString text, caption;
        MsgIcon icon;
    };
    std::vector<Box> boxes_;

    // Returns null if Create fails or the window is never exposed. dialog selects dialog
    // behaviour, such as Escape closing it. destroyed is the flag the tests poll to see the window
    // gone.
    TestWindow* Open(const QString& file, bool dialog = true, bool* destroyed = nullptr) {
        auto* w = new TestWindow(file, dialog, destroyed);
        if (!w->Create("T", 280, 430))
            return nullptr;
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }

private slots:
    // broken.xml leaves Label unclosed, notwindow.xml has no Window root and empty.xml has a
    // Window with no controls; these are the unbuildable cases below. The hook records each box
    // and answers Ok, so no modal box blocks a test.
    void initTestCase() {
        skin_.Add("main.xml", TestLayout());
        skin_.Add("broken.xml",
                  "<Window sizebox=\"4,4,6,6\"><VerticalLayout><Label></VerticalLayout></Window>");
        skin_.Add("notwindow.xml", "<VerticalLayout><Label name=\"x\"/></VerticalLayout>");
        skin_.Add("empty.xml", "<Window caption=\"0,0,0,30\"></Window>");
        skin_.Install();
        SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons, MsgIcon icon) {
            boxes_.push_back({text, caption, icon});
            return MsgResult::Ok;
        });
    }
    // Removes the hook, which captures this, once all tests are done.
    void cleanupTestCase() { SetMessageBoxHook({}); }

    void hitTestFollowsTheFrameRule_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("control");
        QTest::addColumn<HitCode>("expected");
        // Maximised, the corner has no size band, and the answer comes from the control class: a
        // label gives caption, a button gives client.
        QTest::newRow("2,2 top-left") << QPoint(2, 2) << false << "LabelUI" << HitCode::TopLeft;
        QTest::newRow("2,2 maximised over a label") << QPoint(2, 2) << true << "LabelUI" << HitCode::Caption;
        QTest::newRow("2,2 maximised over a button") << QPoint(2, 2) << true << "ButtonUI" << HitCode::Client;
        QTest::newRow("left band is 4 wide") << QPoint(3, 100) << false << "LabelUI" << HitCode::Left;
        QTest::newRow("x 4 is inside") << QPoint(4, 100) << false << "LabelUI" << HitCode::Client;
        QTest::newRow("top band is 4 high") << QPoint(100, 3) << false << "LabelUI" << HitCode::Top;
        QTest::newRow("y 4 is caption") << QPoint(100, 4) << false << "LabelUI" << HitCode::Caption;
        // The right test is strict. With width 280 and margin 6, x 274 (280 − 6) stays client and
        // only 275..279 form the band: five pixels, not six. The bottom works the same way with
        // 430 − 6 = 424.
        QTest::newRow("right band is 5 wide") << QPoint(275, 100) << false << "LabelUI" << HitCode::Right;
        QTest::newRow("x 274 is inside") << QPoint(274, 100) << false << "LabelUI" << HitCode::Client;
        QTest::newRow("bottom band is 5 high") << QPoint(100, 425) << false << "LabelUI" << HitCode::Bottom;
        QTest::newRow("y 424 is inside") << QPoint(100, 424) << false << "LabelUI" << HitCode::Client;
        QTest::newRow("top-right") << QPoint(278, 1) << false << "" << HitCode::TopRight;
        QTest::newRow("bottom-left") << QPoint(1, 428) << false << "" << HitCode::BottomLeft;
        QTest::newRow("bottom-right") << QPoint(277, 427) << false << "" << HitCode::BottomRight;
        // In the caption band, buttons, options and texts stay client, while labels, layouts and
        // check boxes count as caption.
        QTest::newRow("caption over the close button")
            << QPoint(250, 10) << false << "ButtonUI" << HitCode::Client;
        QTest::newRow("caption over an option") << QPoint(50, 10) << false << "OptionUI" << HitCode::Client;
        QTest::newRow("caption over a text") << QPoint(50, 10) << false << "TextUI" << HitCode::Client;
        QTest::newRow("caption over a layout")
            << QPoint(50, 10) << false << "HorizontalLayoutUI" << HitCode::Caption;
        QTest::newRow("caption over a check box")
            << QPoint(50, 10) << false << "CheckBoxUI" << HitCode::Caption;
        // With no control under the point, the caption band gives client, yet the corner rows
        // above still get their size bands.
        QTest::newRow("caption with no control") << QPoint(50, 10) << false << "" << HitCode::Client;
        QTest::newRow("y 30 is below the band") << QPoint(50, 30) << false << "LabelUI" << HitCode::Client;
        QTest::newRow("maximised has no bottom band")
            << QPoint(100, 428) << true << "LabelUI" << HitCode::Client;
    }
    void hitTestFollowsTheFrameRule() {
        QFETCH(QPoint, point);
        QFETCH(bool, maximized);
        QFETCH(QString, control);
        QFETCH(HitCode, expected);
        // FrameHitTest depends only on its arguments, so these rows need no window.
        QCOMPARE(FrameHitTest(point, kClient, kSizeBox, kCaption, maximized, control), expected);
    }

    // Caption margins 10 and 20 narrow the band on a 280-wide client to x 10..259. Both ends are
    // checked one pixel either side.
    void captionInsetsNarrowTheBand() {
        const QMargins caption(10, 0, 20, 30);
        QCOMPARE(FrameHitTest({9, 10}, kClient, {}, caption, false, "LabelUI"), HitCode::Client);
        QCOMPARE(FrameHitTest({10, 10}, kClient, {}, caption, false, "LabelUI"), HitCode::Caption);
        QCOMPARE(FrameHitTest({259, 10}, kClient, {}, caption, false, "LabelUI"), HitCode::Caption);
        QCOMPARE(FrameHitTest({260, 10}, kClient, {}, caption, false, "LabelUI"), HitCode::Client);
    }

    // On a real window, the control under the point supplies the class: the close button gives
    // client, the title label gives caption.
    void hitTestUsesTheControlUnderThePoint() {
        QPointer<TestWindow> w = Open("main.xml");
        QVERIFY(w);
        const QPoint close = w->FindControl("closebtn")->geometry().center();
        QCOMPARE(w->HitTestAt(close), HitCode::Client);
        QCOMPARE(w->HitTestAt({100, 10}), HitCode::Caption); // the title label
        QCOMPARE(w->HitTestAt({2, 2}), HitCode::TopLeft);
        QCOMPARE(w->HitTestAt({100, 200}), HitCode::Client);
        delete w;
    }

    void unbuildableLayoutEndsTheProgram_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << "nope.xml";
        QTest::newRow("wrong case") << "Main.xml";
        QTest::newRow("malformed") << "broken.xml";
        QTest::newRow("no Window root") << "notwindow.xml";
        QTest::newRow("no controls") << "empty.xml";
    }
    // Each unbuildable layout must fail Create before init runs and show exactly one error box.
    // The 5 s timer exits with 1, so a missing quit request fails the compare instead of hanging.
    void unbuildableLayoutEndsTheProgram() {
        QFETCH(QString, file);
        boxes_.clear();
        bool destroyed = false;
        auto* w = new TestWindow(file, true, &destroyed);
        QVERIFY(!w->Create("T", 500, 300));
        QCOMPARE(w->initCalls, 0);
        QCOMPARE(boxes_.size(), size_t(1));
        QCOMPARE(boxes_[0].text, QString("Missing skin data.."));
        QCOMPARE(boxes_[0].caption, QString("ERROR"));
        QCOMPARE(boxes_[0].icon, MsgIcon::Error);
        // The quit request ends the event loop that runs next.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        // After the loop ends, the failed window goes away by itself.
        QTRY_VERIFY(destroyed);
    }

    // The same Escape closes a dialog but leaves a non-dialog window open. The 50 ms wait gives
    // the main window time to react before its survival is checked.
    void escapeClosesDialogsOnly() {
        bool destroyed = false;
        QPointer<TestWindow> dialog = Open("main.xml", true, &destroyed);
        QVERIFY(dialog);
        // Escape typed into an edit field still closes the dialog.
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(destroyed);

        bool mainDestroyed = false;
        QPointer<TestWindow> main = Open("main.xml", false, &mainDestroyed);
        QTest::keyClick(main, Qt::Key_Escape);
        QTest::qWait(50);
        QVERIFY(!mainDestroyed);
        QVERIFY(main->isVisible());
        delete main;
    }

    // Two keys give exactly two entries, so a key the button ignores is not delivered to the
    // window twice.
    void keysReachTheWindowOnce() {
        QPointer<TestWindow> w = Open("main.xml");
        Control* button = w->FindControl("minbtn");
        button->setFocus();
        // Not handled by the button: travels up to the window, seen once.
        QTest::keyClick(button, Qt::Key_5);
        QTest::keyClick(button, Qt::Key_5);
        QCOMPARE(w->keys, (std::vector<int>{Qt::Key_5, Qt::Key_5}));
        delete w;
    }

    // With vetoClose, Close leaves the window alive. Once the veto is lifted, the system close
    // command destroys it.
    void closeCanBeRefused() {
        bool destroyed = false;
        QPointer<TestWindow> w = Open("main.xml", true, &destroyed);
        w->vetoClose = true;
        w->Close();
        QTest::qWait(50);
        QVERIFY(!destroyed);
        w->vetoClose = false;
        w->SendSysCommand(SysCommand::Close);
        QTRY_VERIFY(destroyed);
    }

    // Maximising hides the maximise button and shows restore, and the window fills the screen's
    // available geometry. Minimising from restored leaves the restored button set.
    void maximiseSwapsTheCaptionButtons() {
        QPointer<TestWindow> w = Open("main.xml");
        Control* max = w->FindControl("maxbtn");
        Control* restore = w->FindControl("restorebtn");
        w->SendSysCommand(SysCommand::Maximize);
        QTRY_VERIFY(w->isMaximized());
        QVERIFY(!max->IsOwnVisible());
        QVERIFY(restore->IsOwnVisible());
        QTRY_COMPARE(w->geometry(), w->screen()->availableGeometry());
        w->SendSysCommand(SysCommand::Restore);
        QTRY_VERIFY(!w->isMaximized());
        QVERIFY(max->IsOwnVisible());
        QVERIFY(!restore->IsOwnVisible());
        // Minimising is no change of the maximised state.
        w->SendSysCommand(SysCommand::Minimize);
        QTRY_VERIFY(w->isMinimized());
        QVERIFY(max->IsOwnVisible());
        QVERIFY(!restore->IsOwnVisible());
        delete w;
    }

    // With captionButtons set, clicks on minbtn, maxbtn, restorebtn and closebtn act on the window
    // itself. Close deletes it, which nulls the QPointer.
    void captionButtonsActOnTheDialog() {
        QPointer<TestWindow> w = Open("main.xml");
        w->captionButtons = true;
        const auto click = [&w](const char* name) {
            Control* button = w->FindControl(name);
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        };
        click("maxbtn");
        QTRY_VERIFY(w->isMaximized());
        click("restorebtn");
        QTRY_VERIFY(!w->isMaximized());
        click("minbtn");
        QTRY_VERIFY(w->isMinimized());
        w->showNormal();
        QTRY_VERIFY(!w->isMinimized());
        click("closebtn");
        QTRY_VERIFY(w.isNull());
    }

    // At 300×450, the three tested corners and the far corner's last pixels fall outside the mask,
    // while 3,3, the edge midpoints and 296,446 lie inside it, so corners are cut by only a few
    // pixels.
    void roundedRegionAndMinimumSize() {
        QPointer<TestWindow> w = Open("main.xml");
        w->resize(300, 450);
        const QRegion region = w->mask();
        QVERIFY(!region.contains(QPoint(0, 0)));
        QVERIFY(!region.contains(QPoint(299, 449)));
        QVERIFY(!region.contains(QPoint(299, 0)));
        QVERIFY(region.contains(QPoint(3, 3)));
        QVERIFY(region.contains(QPoint(150, 0)));
        QVERIFY(region.contains(QPoint(0, 225)));
        QVERIFY(region.contains(QPoint(296, 446)));
        // A resize below the minimum is clamped to 280×430. Opacity is 240 of 255, and the frame
        // is Qt-frameless.
        w->resize(100, 100);
        QCOMPARE(w->size(), QSize(280, 430));
        QCOMPARE(w->windowOpacity(), 240 / 255.0);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        delete w;
    }

    // killOnTick {100} makes timer 100 stop itself on its first tick, so it is seen exactly once
    // while timer 4 repeats. After KillTimer, no tick arrives within 40 ms.
    void timersByIdReachTheWindow() {
        QPointer<TestWindow> w = Open("main.xml");
        w->killOnTick = {100};
        w->SetTimer(100, 5); // one-shot by killing itself
        w->SetTimer(4, 5);
        QTRY_VERIFY(std::count(w->ticks.begin(), w->ticks.end(), 4) >= 3);
        QCOMPARE(std::count(w->ticks.begin(), w->ticks.end(), 100), 1);
        w->KillTimer(4);
        QVERIFY(!w->GetPaintManager().IsTimerActive(4));
        const auto seen = w->ticks.size();
        QTest::qWait(40);
        QCOMPARE(w->ticks.size(), seen);
        // Armed from another thread, delivered on the UI thread.
        std::thread([&] { w->GetPaintManager().SetTimer(9, 5); }).join();
        QTRY_VERIFY(std::count(w->ticks.begin(), w->ticks.end(), 9) >= 1);
        w->KillTimer(9);
        // Timers end with their window.
        w->SetTimer(2, 5);
        // Timer 2 is still armed at deletion. The 20 ms wait gives a timer that outlived its
        // window the chance to fire.
        delete w;
        QTest::qWait(20);
    }
};

// Uses a full GUI application, because the tests show windows and drive them with input.
QTEST_MAIN(FrameTest)
#include "frame_test.moc"
