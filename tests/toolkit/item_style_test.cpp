// The "item…" attributes of lists and combo boxes: the same attributes give a
// list's rows and a combo box's drop-down entries the same colours and font.
#include "list.h"
#include "skin_fixture.h"
#include "test_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPointer>
#include <QtTest>

namespace {

// Declares two fonts, so itemfont has a non-default font to pick. The white root gives the colour
// rows expect when an attribute is absent.
QByteArray ItemLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,260">
  <Font name="Arial" size="13" default="true"/>
  <Font name="Arial" size="21" bold="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <List name="list" height="200" header="hidden"/>
    <Combo name="combo" height="24"/>
  </VerticalLayout>
</Window>
)";
}

// A row that shows the text colour and font it was given.
class ProbeRow : public ListLabelElement {
public:
    using ListLabelElement::ControlFont;
    using ListLabelElement::CurrentTextColor;
};

// Colours expected with no item attributes: the white of the root layout behind rows and entries,
// and black text.
const QColor kWhite(Qt::white);
const QColor kBlack(Qt::black);
// The drop-down's highlight when the skin names none.
const QColor kToolkitHighlight(0xC1, 0xE3, 0xFF);

} // namespace

// Every data row gets a fresh window in init, so attributes applied in one row never carry into
// the next.
class ItemStyleTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> window_;

    // qobject_cast yields null when the control is not a T. The test checks both results before
    // use.
    template <class T> T* Find(const char* name) {
        return qobject_cast<T*>(window_->FindControl(QString::fromUtf8(name)));
    }

    // The window's pixel a little inside the row.
    QColor PaintedAt(Control* row) {
        // Grabs the whole window each time, so the pixel reflects what is painted after the latest
        // selection and hover changes.
        const QImage picture = window_->grab().toImage();
        return picture.pixelColor(row->mapTo(window_, QPoint(3, 3)));
    }

private slots:
    void initTestCase() {
        skin_.Add("items.xml", ItemLayout());
        skin_.Install();
    }

    // Creates the window at the 300×260 size the layout declares.
    void init() {
        window_ = new TestWindow("items.xml");
        QVERIFY(window_->Create("T", 300, 260));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    // The QPointer reads null if the window is already gone, and deleting null does nothing.
    void cleanup() { delete window_; }

    void listsAndComboBoxesReadTheSameItemAttributes_data() {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QColor>("rowBk");         // a row neither selected nor under the mouse
        QTest::addColumn<QColor>("selectedBk");    // the selected row
        QTest::addColumn<QColor>("hotBk");         // a row under the mouse
        QTest::addColumn<QColor>("dropBk");        // the drop-down's entries
        QTest::addColumn<QColor>("dropHighlight"); // the entry under the mouse
        QTest::addColumn<QColor>("text");          // of rows and entries
        QTest::addColumn<int>("font");             // the window's font index of both

        // With no attributes, all backgrounds stay white and the drop-down highlight is the
        // toolkit's own. Font −1 is the index whose GetFont result both rows and entries must
        // match.
        QTest::newRow("none") << "" << kWhite << kWhite << kWhite << kWhite << kToolkitHighlight << kBlack
                              << -1;
        // The drop-down's base takes itembkcolor and its highlight takes itemhotbkcolor, matching
        // a list row under the mouse.
        QTest::newRow("all") << R"(itembkcolor="#FF102030" itemselectedbkcolor="#FF405060" )"
                                R"(itemhotbkcolor="#FF708090" itemtextcolor="#FFA0B0C0" itemfont="1")"
                             << QColor(0x10, 0x20, 0x30) << QColor(0x40, 0x50, 0x60)
                             << QColor(0x70, 0x80, 0x90) << QColor(0x10, 0x20, 0x30)
                             << QColor(0x70, 0x80, 0x90) << QColor(0xA0, 0xB0, 0xC0) << 1;
        // With no hot colour given, the drop-down highlight falls back to itemselectedbkcolor,
        // while the list's hot row stays white.
        QTest::newRow("selected only")
            << R"(itemselectedbkcolor="#FF405060")" << kWhite << QColor(0x40, 0x50, 0x60) << kWhite << kWhite
            << QColor(0x40, 0x50, 0x60) << kBlack << -1;
        // A zero-alpha itembkcolor acts as if absent: rows stay white and the highlight keeps the
        // toolkit default.
        QTest::newRow("transparent background") << R"(itembkcolor="#00102030")" << kWhite << kWhite << kWhite
                                                << kWhite << kToolkitHighlight << kBlack << -1;
    }

    void listsAndComboBoxesReadTheSameItemAttributes() {
        QFETCH(QString, attributes);
        QFETCH(QColor, rowBk);
        QFETCH(QColor, selectedBk);
        QFETCH(QColor, hotBk);
        QFETCH(QColor, dropBk);
        QFETCH(QColor, dropHighlight);
        QFETCH(QColor, text);
        QFETCH(int, font);
        auto* list = Find<List>("list");
        auto* combo = Find<Combo>("combo");
        QVERIFY(list && combo);
        // The same attribute string goes to both controls, so any difference below comes from how
        // each reads it.
        list->ApplyAttributeList(attributes);
        combo->ApplyAttributeList(attributes);

        std::vector<ProbeRow*> rows;
        // Three 30-pixel rows: row 0 plain, row 1 selected, row 2 made hot by a sent Enter event.
        // processEvents lets the repaint happen before pixels are read.
        for (int i = 0; i < 3; ++i) {
            rows.push_back(new ProbeRow);
            rows.back()->SetFixedHeight(30);
            QVERIFY(list->Add(rows.back()));
        }
        combo->AddItem(QStringLiteral("one"));
        list->SelectItem(1);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(rows[2], &enter);
        QCoreApplication::processEvents();

        QCOMPARE(PaintedAt(rows[0]), rowBk);
        QCOMPARE(PaintedAt(rows[1]), selectedBk);
        QCOMPARE(PaintedAt(rows[2]), hotBk);
        QCOMPARE(rows[0]->CurrentTextColor(), text);
        const QFont expectedFont = window_->GetPaintManager().GetFont(font);
        QCOMPARE(rows[0]->ControlFont(), expectedFont);

        // The drop-down's palette and font are read while it is open, then it is closed so the
        // next row starts clean.
        combo->ComboBox()->showPopup();
        const QAbstractItemView* view = combo->ComboBox()->view();
        QCOMPARE(view->palette().color(QPalette::Base), dropBk);
        QCOMPARE(view->palette().color(QPalette::Highlight), dropHighlight);
        QCOMPARE(view->palette().color(QPalette::Text), text);
        QCOMPARE(view->font(), expectedFont);
        combo->ComboBox()->hidePopup();
    }
};

// Uses a full GUI application, because the window is shown and grabbed.
QTEST_MAIN(ItemStyleTest)
#include "item_style_test.moc"
