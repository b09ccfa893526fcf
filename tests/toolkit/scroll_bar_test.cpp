// A list's scroll bar from its window's VScrollBar default: as thick as the
// pictures it names, its buttons where they are drawn; a skin whose pictures
// cannot be read leaves the list Qt's own bar, which scrolls as before.
#include "list.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

namespace {

QByteArray Layout(const QString& barDefault) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,220">
  %1
  <VerticalLayout name="root">
    <List name="list" height="200" vscrollbar="true" header="hidden"/>
  </VerticalLayout>
</Window>
)")
        .arg(barDefault)
        .toUtf8();
}

QString BarDefault(const QString& picture) {
    return QStringLiteral(R"(<Default name="VScrollBar" value="button1normalimage=&quot;%1&quot; )"
                          R"(button2normalimage=&quot;%1&quot; bknormalimage=&quot;%1&quot;" />)")
        .arg(picture);
}

} // namespace

class ScrollBarTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;

private slots:
    void initTestCase() {
        skin_.AddPicture("bar.bmp", Qt::gray, 24, 24);
        skin_.Add("pictures.xml", Layout(BarDefault("file='bar.bmp' source='0,0,12,12'")));
        skin_.Add("missing.xml", Layout(BarDefault("file='missing.bmp' source='0,0,12,12'")));
        skin_.Add("outside.xml", Layout(BarDefault("file='bar.bmp' source='30,30,42,42'")));
        skin_.Add("none.xml", Layout(QString()));
        skin_.Install();
    }

    void barFollowsThePicturesOrStaysQts_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("skinned");
        QTest::newRow("pictures") << "pictures.xml" << true;
        QTest::newRow("picture missing") << "missing.xml" << false;
        QTest::newRow("cell outside the picture") << "outside.xml" << false;
        QTest::newRow("no default") << "none.xml" << false;
    }
    void barFollowsThePicturesOrStaysQts() {
        QFETCH(QString, layout);
        QFETCH(bool, skinned);
        QPointer<TestWindow> window = new TestWindow(layout);
        QVERIFY(window->Create("T", 300, 220));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto* list = qobject_cast<List*>(window->FindControl("list"));
        QVERIFY(list);
        for (int i = 0; i < 40; ++i) {
            auto* row = new ListContainerElement;
            row->SetFixedHeight(25);
            QVERIFY(list->Add(row));
        }
        QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());

        // Qt's own bar is as thick as the style makes a plain one.
        QScrollBar plain;
        const int qtThickness = plain.sizeHint().width();
        QVERIFY(qtThickness != 12);
        QCOMPARE(bar->width(), skinned ? 12 : qtThickness);

        // The buttons lie at the ends, as long as the bar is thick.
        const int button = bar->width();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(button / 2, bar->height() - button / 2));
        QCOMPARE(bar->value(), bar->singleStep());
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(button / 2, button / 2));
        QCOMPARE(bar->value(), 0);
        // A press on the track below the thumb pages.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(button / 2, bar->height() - button - 2));
        QVERIFY(bar->value() > bar->singleStep());
        delete window;
    }
};

QTEST_MAIN(ScrollBarTest)
#include "scroll_bar_test.moc"
