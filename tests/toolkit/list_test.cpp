// Lists: what building, changing and scrolling rows costs in layout work and
// where rows, header columns and texts end up.
#include "list.h"
#include "skin_fixture.h"
#include "test_window.h"
#include "text_render.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

QByteArray ListLayout() {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="500,320" caption="0,0,0,30">
  <Font name="Arial" size="13" default="true"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <HorizontalLayout height="260">
      <List name="table" width="300" vscrollbar="true" hscrollbar="true" header="true">
        <ListHeader height="24">
          <ListHeaderItem name="c_name" text="Name" width="120"/>
          <ListHeaderItem name="c_number" text="Number" width="120"/>
          <ListHeaderItem name="c_time" text="Time" width="150"/>
          <ListHeaderItem name="c_rest" minwidth="90"/>
        </ListHeader>
      </List>
      <List name="plain" vscrollbar="true" header="hidden"/>
    </HorizontalLayout>
    <HorizontalLayout height="25">
      <Label name="plain_text" width="100"/>
      <Label name="markup_text" width="100" showhtml="true"/>
      <Label name="centred_text" width="100" align="center"/>
      <Label name="number_text" width="100" startellipsis="true"/>
      <Label name="markup_number_text" width="100" showhtml="true" startellipsis="true"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";
}

// A row that counts how often it lays out its controls.
int g_rowLayouts = 0;
class CountingRow : public ListContainerElement {
public:
    void Relayout() override {
        ++g_rowLayouts;
        ListContainerElement::Relayout();
    }
};

} // namespace

class ListTest : public QObject {
    Q_OBJECT
    SkinFixture skin_;
    QPointer<TestWindow> window_;

    template <class T> T* Find(const char* name) {
        return qobject_cast<T*>(window_->FindControl(QString::fromUtf8(name)));
    }

    // A row the way the windows build theirs: added first, then filled, then
    // given its height.
    static Control* AddRow(List* list, int index = -1, int height = 25) {
        auto* row = new CountingRow;
        if (!(index < 0 ? list->Add(row) : list->AddAt(row, index)))
            return nullptr;
        auto* line = new HorizontalLayout;
        row->Add(line);
        for (int width : {120, 120, 150}) {
            auto* cell = new Label;
            cell->SetFixedWidth(width);
            line->Add(cell);
        }
        line->Add(new HorizontalLayout);
        row->ApplyAttributeList(QStringLiteral("height=\"%1\"").arg(height));
        return row;
    }

    static void CheckStacked(List* list) {
        int y = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            Control* row = list->GetItemAt(i);
            QCOMPARE(list->GetItemIndex(row), i);
            if (!row->IsOwnVisible())
                continue;
            QCOMPARE(row->geometry().top(), y);
            y += row->GetFixedHeight();
        }
        QCOMPARE(list->GetItemAt(0)->parentWidget()->height(), y);
    }

private slots:
    void initTestCase() {
        skin_.Add("list.xml", ListLayout());
        skin_.AddPicture("pic.png", Qt::red, 16, 16);
        skin_.Install();
    }

    void init() {
        window_ = new TestWindow("list.xml");
        QVERIFY(window_->Create("T", 500, 320));
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        g_rowLayouts = 0;
    }

    void cleanup() { delete window_; }

    // Laying out every row again for each row added costs rows² / 2 layouts.
    void fillingAListLaysOutEachRowAFewTimes() {
        auto* list = Find<List>("plain");
        constexpr int kRows = 300;
        for (int i = 0; i < kRows; ++i)
            QVERIFY(AddRow(list));
        QCOMPARE(list->GetCount(), kRows);
        QVERIFY2(g_rowLayouts <= 4 * kRows, qPrintable(QString::number(g_rowLayouts)));
        CheckStacked(list);
        // Once more on a list taken empty, as every reload does.
        list->RemoveAll();
        g_rowLayouts = 0;
        for (int i = 0; i < kRows; ++i)
            QVERIFY(AddRow(list));
        QVERIFY2(g_rowLayouts <= 4 * kRows, qPrintable(QString::number(g_rowLayouts)));
        CheckStacked(list);
    }

    // Rows added by a builder are built when they come into view or are
    // asked for, and then behave as any row.
    void rowsOfABuilderAreBuiltWhenNeeded() {
        auto* list = Find<List>("plain");
        std::vector<int> built;
        list->AddRows(5000, 25, [&built](int index) {
            built.push_back(index);
            auto* row = new CountingRow;
            row->SetFixedHeight(25);
            row->SetUserData(QString::number(index));
            return row;
        });
        QCOMPARE(list->GetCount(), 5000);
        // The rows in the 260-pixel list, and no others.
        QVERIFY2(!built.empty() && built.size() <= 12, qPrintable(QString::number(built.size())));
        QCOMPARE(list->GetItemAt(0)->parentWidget()->height(), 5000 * 25);
        // Scrolling to the end builds the last rows.
        QScrollBar* bar = list->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QVERIFY(std::find(built.begin(), built.end(), 4999) != built.end());
        QVERIFY(built.size() <= 24);
        QCOMPARE(list->GetItemAt(4999)->geometry().top(), 4999 * 25);
        // Asked for, a row is built where it belongs.
        Control* middle = list->GetItemAt(2500);
        QCOMPARE(middle->GetUserData(), QString("2500"));
        QCOMPARE(middle->geometry().top(), 2500 * 25);
        QCOMPARE(list->GetItemIndex(middle), 2500);
        QVERIFY(list->SelectItem(3000));
        QVERIFY(AsListItem(list->GetItemAt(3000))->IsSelected());
        // A built row that grows moves the rows after it, built or not.
        middle->SetFixedHeight(45);
        QCOMPARE(list->GetItemAt(2501)->geometry().top(), 2500 * 25 + 45);
        QCOMPARE(list->GetItemAt(2501)->GetUserData(), QString("2501"));
        list->RemoveAt(10);
        QCOMPARE(list->GetItemAt(10)->GetUserData(), QString("11"));
        QCOMPARE(list->GetCurSel(), 2999);
        QCOMPARE(list->GetCount(), 4999);
        QVERIFY(built.size() < 40);
        list->RemoveAll();
        QCOMPARE(list->GetCount(), 0);
    }

    // Inserting, removing, resizing or hiding one row moves the rows below it
    // without laying out their controls again.
    void changingOneRowMovesTheRowsBelowIt() {
        auto* list = Find<List>("plain");
        for (int i = 0; i < 300; ++i)
            AddRow(list);
        g_rowLayouts = 0;
        Control* first = AddRow(list, 0);
        QVERIFY(first);
        CheckStacked(list);
        list->GetItemAt(150)->SetFixedHeight(45); // a row expands
        CheckStacked(list);
        list->GetItemAt(10)->SetOwnVisible(false);
        CheckStacked(list);
        list->GetItemAt(10)->SetOwnVisible(true);
        list->RemoveAt(0);
        CheckStacked(list);
        QVERIFY2(g_rowLayouts <= 10, qPrintable(QString::number(g_rowLayouts)));
    }

    void selectionAndIndexesFollowInsertsAndRemovals() {
        auto* list = Find<List>("plain");
        for (int i = 0; i < 10; ++i)
            AddRow(list);
        QVERIFY(list->SelectItem(5));
        Control* selected = list->GetItemAt(5);
        AddRow(list, 0);
        QCOMPARE(list->GetCurSel(), 6);
        QCOMPARE(list->GetItemIndex(selected), 6);
        QVERIFY(AsListItem(selected)->IsSelected());
        list->RemoveAt(0);
        QCOMPARE(list->GetCurSel(), 5);
        QVERIFY(list->SelectItem(7));
        QVERIFY(!AsListItem(selected)->IsSelected());
        QVERIFY(AsListItem(list->GetItemAt(7))->IsSelected());
        list->Remove(list->GetItemAt(7));
        QCOMPARE(list->GetCurSel(), -1);
        for (int i = 0; i < list->GetCount(); ++i)
            QVERIFY(!AsListItem(list->GetItemAt(i))->IsSelected());
        // A row lives in one list: adding it again, here or elsewhere, fails.
        Control* row = list->GetItemAt(3);
        QVERIFY(!list->Add(row));
        QVERIFY(!Find<List>("table")->Add(row));
        QCOMPARE(list->GetItemIndex(row), 3);
        QCOMPARE(Find<List>("table")->GetItemIndex(row), -1);
        CheckStacked(list);
    }

    // A list narrower than its header's columns scrolls sideways, header and
    // rows together, and every column stays above its cells.
    void headerColumnsStayAboveTheirCells() {
        auto* list = Find<List>("table");
        for (int i = 0; i < 20; ++i)
            AddRow(list);
        QCoreApplication::processEvents();
        const int needed = 120 + 120 + 150 + 90;
        const char* columns[] = {"c_name", "c_number", "c_time"};
        for (int scroll : {0, 50, 1000}) {
            QScrollBar* bar = list->findChild<QScrollArea*>()->horizontalScrollBar();
            bar->setValue(scroll);
            QCOMPARE(bar->maximum(), needed - list->findChild<QScrollArea*>()->viewport()->width());
            for (int r : {0, 19}) {
                Control* line = list->GetItemAt(r)->GetItemAt(0);
                QCOMPARE(list->GetItemAt(r)->width(), needed);
                for (int c = 0; c < 3; ++c) {
                    Control* header = Find<Control>(columns[c]);
                    Control* cell = line->GetItemAt(c);
                    QCOMPARE(header->mapTo(list, QPoint(0, 0)).x(), cell->mapTo(list, QPoint(0, 0)).x());
                    QCOMPARE(header->width(), cell->width());
                }
            }
        }
        QCOMPARE(Find<Control>("c_rest")->width(), 90);
    }

    // Sizes set on a control after its row was added still count: three links
    // at most 30 wide stay 30 wide in the last row as in every other.
    void sizesSetAfterAddingAreLaidOut() {
        auto* list = Find<List>("table");
        for (int i = 0; i < 3; ++i) {
            Control* row = AddRow(list);
            auto* links = qobject_cast<Container*>(row->GetItemAt(0)->GetItemAt(3));
            for (int b = 0; b < 3; ++b) {
                auto* link = new Button;
                links->Add(link);
                link->SetAttribute(QStringLiteral("maxwidth"), QStringLiteral("30"));
            }
        }
        for (int i = 0; i < 3; ++i) {
            auto* links = list->GetItemAt(i)->GetItemAt(0)->GetItemAt(3);
            for (int b = 0; b < 3; ++b)
                QCOMPARE(links->GetItemAt(b)->geometry(), QRect(30 * b, 0, 30, 25));
        }
    }

    // Text that does not fit ends in "…" inside its label, or starts with it
    // where the label keeps the end in view; pictures in a line do not lift
    // its text off the baseline of its neighbours.
    void textsFitTheirLabels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("endKept");
        QTest::newRow("short") << "plain_text"
                               << "12345" << false << false;
        QTest::newRow("long") << "plain_text" << QString(500, 'W') << true << false;
        QTest::newRow("long, centred") << "centred_text" << QString(500, 'W') << true << false;
        QTest::newRow("long Chinese, centred")
            << "centred_text" << QString(200, QChar(0x540D)) << true << false;
        QTest::newRow("picture and long number") << "markup_text"
                                                 << "{i pic.png}" + QString(60, '9') << true << false;
        QTest::newRow("short number, end kept") << "number_text"
                                                << "12345" << false << true;
        QTest::newRow("long number, end kept")
            << "number_text" << QString("0123456789").repeated(4) << true << true;
        QTest::newRow("picture and long number, end kept")
            << "markup_number_text"
            << "{i pic.png}" + QString("0123456789").repeated(4) << true << true;
        QTest::newRow("long bold number, end kept")
            << "markup_number_text"
            << "{b}" + QString("0123456789").repeated(4) + "{/b}" << true << true;
    }

    void textsFitTheirLabels() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QFETCH(bool, endKept);
        Control* control = Find<Control>(qPrintable(label));
        control->SetText(text);
        const TextPlacement placed = control->GetTextPlacement();
        QCOMPARE(placed.cut, cut);
        QCOMPARE(placed.shown.endsWith(QChar(0x2026)), cut && !endKept);
        QCOMPARE(placed.shown.startsWith(QChar(0x2026)), cut && endKept);
        QVERIFY2(placed.box.left() >= 0 && placed.box.right() <= control->width(),
                 qPrintable(QString("%1..%2").arg(placed.box.left()).arg(placed.box.right())));
        if (cut)
            QVERIFY(placed.box.width() > control->width() / 2);
        else
            QCOMPARE(placed.shown, text);
        if (cut && endKept) {
            const QString kept = placed.shown.mid(1);
            QVERIFY2(kept.size() >= 3 && QString(text).remove("{/b}").endsWith(kept),
                     qPrintable(placed.shown));
        }
    }

    void aPictureKeepsTheTextOnTheBaseline() {
        Find<Control>("plain_text")->SetText("12345");
        Find<Control>("markup_text")->SetText("{i pic.png}12345");
        const TextPlacement plain = Find<Control>("plain_text")->GetTextPlacement();
        const TextPlacement picture = Find<Control>("markup_text")->GetTextPlacement();
        QVERIFY(picture.shown.endsWith("12345"));
        QCOMPARE(picture.baseline, plain.baseline);
    }
};

QTEST_MAIN(ListTest)
#include "list_test.moc"
