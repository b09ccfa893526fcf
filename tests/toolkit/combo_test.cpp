// Combo boxes drawn from the layout's pictures: normal at rest, hot under the
// pointer, pushed while the button pressed on them is held over them and
// while their drop-down is open, disabled when they are; the selected entry's
// text over the picture. A box the layout gives no pictures is Qt's own.
#include "controls.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QtTest>

namespace {

const QColor kWindow(0x80, 0x80, 0x80);
const QColor kNormal(0x10, 0x20, 0xC0);
const QColor kHot(0xC0, 0xC0, 0x10);
const QColor kPushed(0x10, 0xC0, 0xC0);
const QColor kDisabled(0x50, 0x50, 0x50);
const QPoint kAway(290, 190); // in the window, off every box

QByteArray ComboLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200">
  <Font name="Liberation Sans" size="16" default="true"/>
  <VerticalLayout bkcolor="#FF808080" inset="10,40,10,10" childpadding="10">
    <Combo name="drawn" height="24" textpadding="40,0,30,0" textcolor="#FF000000"
           normalimage="normal.png" hotimage="hot.png" pushedimage="pushed.png" disabledimage="disabled.png" />
    <Combo name="plain" height="24" />
  </VerticalLayout>
</Window>)";
}

QString Name(const QColor& c) {
    return c.name();
}

} // namespace

class ComboTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> w_;

    Combo* Find(const char* name) {
        auto* c = qobject_cast<Combo*>(w_->FindControl(QString::fromUtf8(name)));
        if (!c)
            qFatal("no combo %s", name);
        return c;
    }
    // What the window shows of a box near its right end, where no text lies.
    QColor Shown(Combo* combo) {
        return w_->grab().toImage().pixelColor(combo->mapTo(w_, QPoint(combo->width() - 4, 4)));
    }
    void PointerTo(const QPoint& inWindow) { QTest::mouseMove(w_->windowHandle(), inWindow); }
    void PointerOver(Combo* combo) { PointerTo(combo->mapTo(w_, combo->rect().center())); }

private slots:
    void initTestCase() {
        skin_.Add("main.xml", ComboLayout());
        skin_.AddPicture("normal.png", kNormal);
        skin_.AddPicture("hot.png", kHot);
        skin_.AddPicture("pushed.png", kPushed);
        skin_.AddPicture("disabled.png", kDisabled);
        skin_.Install();
    }
    void init() {
        w_ = new TestWindow("main.xml");
        QVERIFY(w_->Create("T", 300, 200));
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        // Qt takes the pointer to be over the window where it was last.
        PointerTo(kAway + QPoint(1, 1));
        PointerTo(kAway);
        w_->notes.clear();
    }
    void cleanup() { delete w_; }

    // Without entries no drop-down opens: the pressed look lasts while the
    // button is held over the box.
    void emptyBoxIsPushedWhileTheButtonIsHeldOverIt() {
        Combo* combo = Find("drawn");
        QComboBox* box = combo->ComboBox();
        QCOMPARE(Shown(combo), kNormal);
        PointerOver(combo);
        QTRY_COMPARE(Shown(combo), kHot);
        QTest::mousePress(box, Qt::LeftButton, {}, box->rect().center());
        QVERIFY(!box->view()->window()->isVisible());
        QCOMPARE(Shown(combo), kPushed);
        QTest::mouseMove(box, QPoint(box->width() + 20, box->height() / 2));
        QCOMPARE(Shown(combo), kNormal);
        QTest::mouseMove(box, box->rect().center());
        QCOMPARE(Shown(combo), kPushed);
        QTest::mouseRelease(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(Shown(combo), kHot);
        PointerTo(kAway);
        QTRY_COMPARE(Shown(combo), kNormal);
        QVERIFY(w_->Of("itemselect").isEmpty());
    }

    // With entries a press opens the drop-down, and the box stays pushed
    // until it closes, wherever the pointer goes; the chosen entry is drawn
    // over the picture inside the text padding.
    void boxIsPushedWhileItsDropDownIsOpen() {
        Combo* combo = Find("drawn");
        QComboBox* box = combo->ComboBox();
        combo->AddItem("5551234");
        combo->AddItem("5559876");
        QWidget* dropDown = box->view()->window();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTRY_VERIFY(dropDown->isVisible());
        QCOMPARE(Shown(combo), kPushed);
        PointerTo(kAway);
        QCOMPARE(Shown(combo), kPushed);

        box->view()->setCurrentIndex(box->model()->index(1, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!dropDown->isVisible());
        QCOMPARE(w_->Of("itemselect"), QStringList{"drawn"});
        QCOMPARE(combo->GetText(), QString("5559876"));
        QCOMPARE(Shown(combo), kNormal);

        // The text: dark pixels inside the padding, none outside it; none
        // once the entries are gone.
        auto dark = [&](bool inside) {
            const QImage shown = w_->grab(QRect(combo->mapTo(w_, QPoint(0, 0)), combo->size())).toImage();
            int count = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (shown.pixelColor(x, y).lightness() < 60)
                        count += (x >= 40 && x < shown.width() - 30) == inside;
            return count;
        };
        QVERIFY2(dark(true) > 20, qPrintable(QString::number(dark(true))));
        QCOMPARE(dark(false), 0);
        combo->RemoveAll();
        QCOMPARE(dark(true), 0);
    }

    void disabledBoxShowsItsDisabledPicture() {
        Combo* combo = Find("drawn");
        combo->SetEnabled(false);
        QCOMPARE(Shown(combo), kDisabled);
        PointerOver(combo);
        QTest::qWait(50);
        QCOMPARE(Shown(combo), kDisabled);
        combo->SetEnabled(true);
        QCOMPARE(Shown(combo), kHot);
    }

    // Qt draws a box without pictures, in none of the pictures' colours.
    void boxWithoutPicturesIsQtsOwn() {
        Combo* combo = Find("plain");
        QVERIFY(!combo->DrawsItself());
        PointerOver(combo);
        const QImage shown = w_->grab(QRect(combo->mapTo(w_, QPoint(0, 0)), combo->size())).toImage();
        int window = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                QVERIFY2(c != kNormal && c != kHot && c != kPushed, qPrintable(Name(c)));
                window += c == kWindow;
            }
        QVERIFY(window < shown.width() * shown.height() / 2);
    }
};

QTEST_MAIN(ComboTest)
#include "combo_test.moc"
