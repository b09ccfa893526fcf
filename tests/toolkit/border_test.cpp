// Borders from bordersize and bordercolor, drawn whole around the control,
// also around a text field whatever its text padding.
#include "controls.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Builds a grey column of three Edit fields. "bare" has a one-pixel border and no text padding.
// "padded" has a one-pixel border and a 3,2,3,2 text padding. "thick" has a two-pixel border with
// a one-pixel padding, so its padding is thinner than its border.
QByteArray BorderLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,200" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FF808080" inset="10,10,10,10" childpadding="6">
    <Edit name="bare" width="100" height="25" bordersize="1" bordercolor="#FF51CAEF" text="abc" />
    <Edit name="padded" width="100" height="25" bkcolor="#FFFFFFFF" bordersize="1" bordercolor="#FFB8C4D2" textpadding="3,2,3,2" />
    <Edit name="thick" width="100" height="25" bordersize="2" bordercolor="#FF51CAEF" textpadding="1,1,1,1" />
  </VerticalLayout>
</Window>)";
}

} // namespace

class BorderTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;

private slots:
    // Installs the skin once for every test in the class. Each test then builds its own window
    // from main.xml.
    void initTestCase() {
        skin_.Add("main.xml", BorderLayout());
        skin_.Install();
    }

    // One row per Edit, named as in the layout, so every border case runs through the same pixel
    // check.
    void everyBorderIsDrawnWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("text field without padding") << "bare";
        QTest::newRow("text field with padding") << "padded";
        QTest::newRow("two pixels, padding of one") << "thick";
    }
    void everyBorderIsDrawnWhole() {
        QFETCH(QString, name);
        TestWindow w("main.xml");
        QVERIFY(w.Create("T", 300, 200));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Control* c = w.FindControl(name);
        QVERIFY(c && c->HasBorder());
        const QImage shown = w.grab().toImage();
        const QRect box(c->mapTo(&w, QPoint(0, 0)), c->size());
        // The border band is size pixels thick on each side. QRect's right() and bottom() are
        // inclusive: for a 100-wide box at left 10 with size 2, right() is 109, and columns 10, 11
        // (x < 12) and 108, 109 (x > 107) are border.
        const int size = c->GetBorderSize();
        int wrong = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const bool onBorder = x < box.left() + size || x > box.right() - size ||
                                      y < box.top() + size || y > box.bottom() - size;
                // Only rgb() is compared, so alpha is ignored. Any band pixel not exactly the
                // border colour counts, including one painted over by the line edit or its
                // padding.
                if (onBorder && shown.pixelColor(x, y).rgb() != c->GetBorderColor().rgb())
                    ++wrong;
            }
        QCOMPARE(wrong, 0);
    }

    // The text field itself lies inside the border and keeps its text padding.
    void textFieldLiesInsideTheBorder() {
        TestWindow w("main.xml");
        QVERIFY(w.Create("T", 300, 200));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* bare = qobject_cast<Edit*>(w.FindControl("bare"));
        auto* padded = qobject_cast<Edit*>(w.FindControl("padded"));
        QVERIFY(bare && padded);
        // The bare field sits inside its one-pixel border. For padded, the inset equals the 3,2
        // padding alone, not padding plus border.
        QCOMPARE(bare->LineEdit()->geometry(), bare->rect().adjusted(1, 1, -1, -1));
        QCOMPARE(padded->LineEdit()->geometry(), padded->rect().adjusted(3, 2, -3, -2));
        // A bordersize change moves the line edit at once, with no event processing in between. A
        // zero border gives it the whole control rect.
        bare->SetAttribute("bordersize", "3");
        QCOMPARE(bare->LineEdit()->geometry(), bare->rect().adjusted(3, 3, -3, -3));
        bare->SetAttribute("bordersize", "0");
        QCOMPARE(bare->LineEdit()->geometry(), bare->rect());
    }
};

// Uses a full GUI application, because windows are shown and grabbed.
QTEST_MAIN(BorderTest)
#include "border_test.moc"
