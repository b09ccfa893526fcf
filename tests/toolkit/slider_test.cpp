// Sliders drawn from the layout's pictures: the rail, the part before the
// thumb and the thumb in its three states, at the layout's thumb size, and
// grabbed by the mouse where it is drawn.
#include "controls.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QBuffer>
#include <QSlider>
#include <QtTest>

namespace {

const QColor kWindow(0x80, 0x80, 0x80);
const QColor kRail(0x10, 0x20, 0xC0);
const QColor kFore(0x10, 0xC0, 0x20);
const QColor kThumb(0xC0, 0x10, 0x10);
const QColor kThumbHot(0xC0, 0xC0, 0x10);
const QColor kThumbDown(0x10, 0xC0, 0xC0);
const QPoint kAway(290, 250); // in the window, off every slider

// A thumb bitmap without alpha, its corners in the skin's see-through key.
QByteArray ThumbBitmap(const QColor& color, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const int right = size.width() - 1, bottom = size.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
        image.setPixelColor(corner, QColor(0xFF, 0x00, 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QByteArray SliderLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,260" caption="0,0,0,30">
  <VerticalLayout bkcolor="#FF808080" inset="10,40,10,10" childpadding="10">
    <Slider name="across" width="200" height="16" min="0" max="100" value="30" thumbsize="12,10"
            bkimage="rail.png" foreimage="fore.png" thumbimage="thumb.bmp"
            thumbhotimage="thumb_hot.bmp" thumbpushedimage="thumb_down.bmp" />
    <Slider name="upright" width="16" height="120" hor="false" min="0" max="100" value="30" thumbsize="10,12"
            bkimage="rail.png" foreimage="fore.png" thumbimage="thumb_upright.bmp" />
  </VerticalLayout>
</Window>)";
}

bool Near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

QString Name(const QColor& c) {
    return c.name();
}

} // namespace

class SliderTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> w_;

    Slider* Find(const char* name) {
        auto* c = qobject_cast<Slider*>(w_->FindControl(QString::fromUtf8(name)));
        if (!c)
            qFatal("no slider %s", name);
        return c;
    }
    // What the window shows at a point of the slider.
    QColor Shown(Slider* slider, const QPoint& at) {
        return w_->grab().toImage().pixelColor(slider->mapTo(w_, at));
    }

private slots:
    void initTestCase() {
        skin_.Add("main.xml", SliderLayout());
        skin_.AddPicture("rail.png", kRail, 200, 16);
        skin_.AddPicture("fore.png", kFore, 200, 16);
        skin_.Add("thumb.bmp", ThumbBitmap(kThumb, {12, 10}));
        skin_.Add("thumb_hot.bmp", ThumbBitmap(kThumbHot, {12, 10}));
        skin_.Add("thumb_down.bmp", ThumbBitmap(kThumbDown, {12, 10}));
        skin_.Add("thumb_upright.bmp", ThumbBitmap(kThumb, {10, 12}));
        skin_.Install();
    }
    void init() {
        w_ = new TestWindow("main.xml");
        QVERIFY(w_->Create("T", 300, 260));
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        // Qt takes the pointer to be over the window where it was last.
        QTest::mouseMove(w_->windowHandle(), kAway + QPoint(1, 1));
        QTest::mouseMove(w_->windowHandle(), kAway);
        w_->notes.clear();
    }
    void cleanup() { delete w_; }

    // The thumb travels from one end of the rail to the other, centred across
    // it; before it lies the fore picture, after it the rail's own.
    void thumbAndRailFollowTheValue_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QRect>("thumb");
        QTest::newRow("across at the minimum") << "across" << 0 << QRect(0, 3, 12, 10);
        QTest::newRow("across halfway") << "across" << 50 << QRect(94, 3, 12, 10);
        QTest::newRow("across at the maximum") << "across" << 100 << QRect(188, 3, 12, 10);
        QTest::newRow("upright at the minimum") << "upright" << 0 << QRect(3, 108, 10, 12);
        QTest::newRow("upright at 25") << "upright" << 25 << QRect(3, 81, 10, 12);
        QTest::newRow("upright at the maximum") << "upright" << 100 << QRect(3, 0, 10, 12);
    }
    void thumbAndRailFollowTheValue() {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QRect, thumb);
        Slider* s = Find(slider.toUtf8().constData());
        s->SetValue(value);
        QCOMPARE(s->GetThumbRect(), thumb);
        const QImage shown = w_->grab().toImage();
        auto at = [&](const QPoint& p) { return shown.pixelColor(s->mapTo(w_, p)); };
        // The whole thumb but its keyed corners, which show what lies beneath.
        for (int y = thumb.top(); y <= thumb.bottom(); ++y)
            for (int x = thumb.left(); x <= thumb.right(); ++x) {
                const bool corner =
                    (x == thumb.left() || x == thumb.right()) && (y == thumb.top() || y == thumb.bottom());
                const QColor c = at({x, y});
                if (corner)
                    QVERIFY2(Near(c, kFore) || Near(c, kRail), qPrintable(Name(c)));
                else
                    QVERIFY2(Near(c, kThumb), qPrintable(QString("%1,%2 %3").arg(x).arg(y).arg(Name(c))));
            }
        const bool across = s->QtSlider()->orientation() == Qt::Horizontal;
        const QPoint middle = thumb.center();
        // Before the thumb: left of it, or below it.
        const QPoint before =
            across ? QPoint(thumb.left() - 2, middle.y()) : QPoint(middle.x(), thumb.bottom() + 2);
        const QPoint after =
            across ? QPoint(thumb.right() + 2, middle.y()) : QPoint(middle.x(), thumb.top() - 2);
        if (s->rect().contains(before))
            QVERIFY2(Near(at(before), kFore), qPrintable(Name(at(before))));
        if (s->rect().contains(after))
            QVERIFY2(Near(at(after), kRail), qPrintable(Name(at(after))));
        // Beside the thumb across the rail lies the rail, not the thumb.
        const QPoint beside = across ? QPoint(middle.x(), 1) : QPoint(1, middle.y());
        QVERIFY(!Near(at(beside), kThumb));
        // Nothing of the picture's see-through key is left.
        for (int y = 0; y < s->height(); ++y)
            for (int x = 0; x < s->width(); ++x)
                QVERIFY(!Near(at({x, y}), QColor(0xFF, 0x00, 0xFF)));
    }

    // Hot while the pointer is over the slider, pushed while the thumb is
    // held; dragged, the thumb stays under the pointer and the value is
    // reported once, at release.
    void thumbIsHotUnderThePointerAndPushedWhileDragged() {
        Slider* s = Find("across");
        QSlider* input = s->QtSlider();
        const QPoint grip = s->GetThumbRect().center();
        QCOMPARE(Shown(s, grip), kThumb);

        QTest::mouseMove(w_->windowHandle(), s->mapTo(w_, QPoint(150, 8)));
        QTRY_COMPARE(Shown(s, grip), kThumbHot);

        QTest::mousePress(input, Qt::LeftButton, {}, grip);
        QVERIFY(input->isSliderDown());
        QCOMPARE(Shown(s, grip), kThumbDown);

        const QPoint to = grip + QPoint(60, 0);
        QTest::mouseMove(input, to);
        QVERIFY(qAbs(s->GetThumbRect().center().x() - to.x()) <= 1);
        QCOMPARE(Shown(s, s->GetThumbRect().center()), kThumbDown);
        QVERIFY(w_->Of("valuechanged").isEmpty());
        QTest::mouseRelease(input, Qt::LeftButton, {}, to);
        QCOMPARE(w_->Of("valuechanged"), QStringList{"across"});
        QCOMPARE(w_->notes.back().wParam, s->GetValue());
        QVERIFY(s->GetValue() > 30);
        QCOMPARE(Shown(s, s->GetThumbRect().center()), kThumbHot);

        QTest::mouseMove(w_->windowHandle(), kAway);
        QTRY_COMPARE(Shown(s, s->GetThumbRect().center()), kThumb);
    }

    // A click on the rail beside the thumb pages towards it; code moving the
    // slider redraws it but reports nothing.
    void railClicksPageAndCodeMovesQuietly() {
        Slider* s = Find("across");
        QTest::mouseClick(s->QtSlider(), Qt::LeftButton, {}, QPoint(190, 8));
        QCOMPARE(s->GetValue(), 40);
        QCOMPARE(w_->Of("valuechanged"), QStringList{"across"});
        QCOMPARE(w_->notes.back().wParam, 40);
        QTest::mouseClick(s->QtSlider(), Qt::LeftButton, {}, QPoint(2, 8));
        QCOMPARE(s->GetValue(), 30);
        QCOMPARE(w_->Of("valuechanged").size(), 2);

        s->SetValue(80);
        QCOMPARE(w_->Of("valuechanged").size(), 2);
        QCOMPARE(Shown(s, s->GetThumbRect().center()), kThumb);
        QCOMPARE(s->GetThumbRect().left(), 150);
    }
};

QTEST_MAIN(SliderTest)
#include "slider_test.moc"
