// The window as "dlg_addr.xml" builds it: controls, texts, frame settings,
// and a screenshot for a person to look at.

#include "addr_window_fixture.h"
#include "drawn_text.h"
#include "list.h"
#include "text_render.h"

#include <QDir>
#include <QTest>

namespace {

// Adds nothing; the tests use AddrWindowTest's database helpers, Open and Find.
class AddrLayoutTest : public AddrWindowTest {};

// Every button's text, the help button's "?" among them, stands out from
// its picture as readable text must.
TEST_F(AddrLayoutTest, ButtonTextsAreReadable) {
    CDlgAddrWnd* window = Open();
    Control* help = Find(window, "btn_help");
    ASSERT_TRUE(help && help->isVisible());
    // The help button is measured on its own first; HardToReadButtons then sweeps all buttons, and
    // the names it returns are printed on failure.
    EXPECT_GE(DrawnTextContrast(help), kReadableContrast);
    const QStringList hard = HardToReadButtons(window);
    EXPECT_TRUE(hard.isEmpty()) << hard.join(", ").toStdString();
}

// Each named control's class, own visibility flag and raw markup text, compared as stored and not
// as drawn.
TEST_F(AddrLayoutTest, EveryNamedControlIsThereWithItsKindAndText) {
    CDlgAddrWnd* window = Open();
    const struct {
        const char* name;
        const char* cls;
        bool visible;
        QString text;
    } cases[] = {
        {"sys_ico", "ButtonUI", true, "{x 5}{b}地址本{/b}"},
        {"minbtn", "ButtonUI", true, ""},
        {"maxbtn", "ButtonUI", true, ""},
        {"restorebtn", "ButtonUI", false, ""},
        {"closebtn", "ButtonUI", true, ""},
        {"addr_add", "ButtonUI", true, ""},
        {"addr_key", "EditUI", true, ""},
        {"addr_search", "ButtonUI", true, ""},
        {"btn_help", "ButtonUI", true, "{b}?{/b}"},
        {"addr_list", "ListUI", true, ""},
        {"ao_name", "ListHeaderItemUI", true, "姓名"},
        {"ao_number", "ListHeaderItemUI", true, "号码"},
        {"ao_lastcall", "ListHeaderItemUI", true, "最后呼叫"},
        {"addr_edp", "VerticalLayoutUI", false, ""},
        {"addr_id", "LabelUI", false, ""},
        {"addr_name", "EditUI", true, ""},
        {"addr_number", "EditUI", true, ""},
        {"addr_out", "OptionUI", true, "{f 3}外线电话{/f}"},
        {"addr_in", "OptionUI", true, "{f 3}内部分机{/f}"},
        {"addr_apply", "ButtonUI", true, "应用"},
        {"addr_cancel", "ButtonUI", true, "取消"},
        {"uistr_addr_redial", "LabelUI", true, "{a}呼叫{/a}"},
        {"uistr_addr_edit", "LabelUI", true, "{a}修改{/a}"},
        {"uistr_addr_del", "LabelUI", true, "{a}删除{/a}"},
        {"uistr_addr_del_alert", "LabelUI", true, "确定删除该联系人？"},
    };
    // SCOPED_TRACE tags each failure with the control's name; ASSERT_NE ends the test at the first
    // missing control, before the next lines would use a null pointer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Control* control = Find(window, c.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetClass(), QLatin1String(c.cls));
        // The own flag is compared, not isVisible: the uistr_ labels expect true while their
        // parent, checked below, is hidden.
        EXPECT_EQ(control->IsOwnVisible(), c.visible);
        EXPECT_EQ(control->GetText(), c.text);
    }
    // The texts are read from hidden labels, and the options are one group.
    EXPECT_FALSE(Find(window, "uistr_addr_del")->GetParent()->IsOwnVisible());
    auto* in = qobject_cast<Option*>(Find(window, "addr_in"));
    auto* out = qobject_cast<Option*>(Find(window, "addr_out"));
    // Two empty groups would also compare equal, hence the emptiness check first.
    EXPECT_FALSE(in->GetGroup().isEmpty());
    EXPECT_EQ(in->GetGroup(), out->GetGroup());
    // Header widths line up with the row columns.
    EXPECT_EQ(Find(window, "ao_name")->GetFixedWidth(), 120);
    EXPECT_EQ(Find(window, "ao_number")->GetFixedWidth(), 120);
    EXPECT_EQ(Find(window, "ao_lastcall")->GetFixedWidth(), 150);
    EXPECT_EQ(Find(window, "addr_edp")->GetFixedWidth(), 250);
}

TEST_F(AddrLayoutTest, WindowFrameAndCreation) {
    CDlgAddrWnd* window = Open();
    EXPECT_EQ(window->windowTitle(), "KORVEL QZV T47");
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_EQ(window->minimumSize(), QSize(400, 300));
    EXPECT_EQ(window->parentWidget(), nullptr);
    const WindowSettings& s = window->GetPaintManager().Settings();
    EXPECT_EQ(s.sizeBox, QMargins(4, 4, 6, 6));
    EXPECT_EQ(s.caption, QMargins(0, 0, 0, 30));
    EXPECT_EQ(s.roundCorner, QSize(6, 6));
    // The title bar drags the window; its buttons keep their clicks.
    EXPECT_EQ(window->HitTestAt(QPoint(300, 15)), HitCode::Caption);
    const QPoint close = Find(window, "closebtn")->mapTo(window, Find(window, "closebtn")->rect().center());
    EXPECT_EQ(window->HitTestAt(close), HitCode::Client);
}

TEST_F(AddrLayoutTest, RowsHoldTheirControlsInOneLineOfFixedHeight) {
    StoreContact("Inside", "1001", 1);
    StoreCall("1001", "2024-03-05 12:00:00");
    CDlgAddrWnd* window = Open();
    auto* list = qobject_cast<List*>(Find(window, "addr_list"));
    ASSERT_EQ(list->GetCount(), 1);
    Control* element = list->GetItemAt(0);
    EXPECT_EQ(element->GetClass(), "ListContainerElementUI");
    EXPECT_EQ(element->GetFixedHeight(), 25);
    Control* line = element->GetItemAt(0);
    // Five items: name, number and time labels, the hidden id label, and the container of the
    // three links at index 4.
    ASSERT_EQ(line->GetCount(), 5);
    EXPECT_EQ(line->GetClass(), "HorizontalLayoutUI");
    // The columns take the widths of their headers.
    const struct {
        int index;
        const char* name;
        int width;
        bool visible;
    } columns[] = {
        {0, "la_name", 120, true}, {1, "la_number", 120, true}, {2, "", 150, true}, {3, "la_id", 0, false}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.index);
        Control* label = line->GetItemAt(c.index);
        EXPECT_EQ(label->GetClass(), "LabelUI");
        EXPECT_EQ(label->GetName(), QLatin1String(c.name));
        EXPECT_EQ(label->GetFixedWidth(), c.width);
        EXPECT_EQ(label->IsOwnVisible(), c.visible);
    }
    Control* actions = line->GetItemAt(4);
    ASSERT_EQ(actions->GetCount(), 3);
    const char* buttons[][2] = {
        {"redial", "{a}呼叫{/a}"}, {"addr_edit", "{a}修改{/a}"}, {"addr_del", "{a}删除{/a}"}};
    for (int i = 0; i < 3; ++i) {
        Control* button = actions->GetItemAt(i);
        EXPECT_EQ(button->GetName(), QLatin1String(buttons[i][0]));
        EXPECT_EQ(button->GetText(), QString::fromUtf8(buttons[i][1]));
        EXPECT_TRUE(button->IsMarkupText());
        // Width above zero as well as the 30 maximum, so a link squeezed to nothing fails.
        EXPECT_EQ(button->GetMaxWidth(), 30);
        EXPECT_GT(button->width(), 0);
    }
    // A type 1 contact's number follows the num_in.png picture markup.
    EXPECT_EQ(line->GetItemAt(1)->GetText(), "{i num_in.png}1001");
    EXPECT_EQ(line->GetItemAt(3)->GetText(), "1");
}

// A 500-character name, a number longer than its column, and the edit panel
// open so that the list is narrower than its header: every cell keeps the
// place of its header, texts too long end in "…" inside their cells, the
// links stay beside the time, and all texts of a row share one baseline.
TEST_F(AddrLayoutTest, CellsStayUnderTheirHeadersWithTheEditPanelOpen) {
    std::string longName;
    while (longName.size() < 500)
        longName += "Wolfeschlegelsteinhausen ";
    // Repeats the words and cuts to exactly 500 characters.
    longName.resize(500);
    StoreContact(longName, "13800138000", 2);
    StoreContact("李四", "8001", 1);
    StoreContact("Long number", "0044207946000000000000000000001", 2);
    // Calls under the numbers these contacts are dialled with: type 2 with the "*9" prefix, type 1
    // as it stands.
    StoreCall("*913800138000", "2024-03-05 12:00:00");
    StoreCall("8001", "2024-03-06 09:30:12");
    CDlgAddrWnd* window = Open();
    auto* list = qobject_cast<List*>(Find(window, "addr_list"));
    const char* headers[] = {"ao_name", "ao_number", "ao_lastcall"};

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Lets queued layout run before any geometry is read.
        QTest::qWait(20);
        ASSERT_EQ(list->GetCount(), 3);
        for (int r = 0; r < list->GetCount(); ++r) {
            SCOPED_TRACE(r);
            Control* line = list->GetItemAt(r)->GetItemAt(0);
            qreal baseline = -1;
            for (int c = 0; c < 3; ++c) {
                Control* header = Find(window, headers[c]);
                Control* cell = line->GetItemAt(c);
                // Both positions are mapped into list coordinates, so cell and header compare
                // despite their different parents.
                EXPECT_EQ(cell->mapTo(list, QPoint(0, 0)).x(), header->mapTo(list, QPoint(0, 0)).x()) << c;
                EXPECT_EQ(cell->width(), header->width()) << c;
                const TextPlacement text = cell->GetTextPlacement();
                if (text.shown.isEmpty())
                    continue;
                EXPECT_GE(text.box.left(), 0) << c;
                EXPECT_LE(text.box.right(), cell->width()) << c;
                // The row baseline is the cell's top in the line plus the text baseline inside the
                // cell; the first cell showing text sets the reference.
                const qreal rowBaseline = cell->mapTo(line, QPoint(0, 0)).y() + text.baseline;
                if (baseline < 0)
                    baseline = rowBaseline;
                EXPECT_EQ(rowBaseline, baseline) << c;
            }
            const QRect time = line->GetItemAt(2)->geometry();
            Control* links = line->GetItemAt(4);
            for (int b = 0; b < 3; ++b) {
                const QRect link(links->GetItemAt(b)->mapTo(line, QPoint(0, 0)), links->GetItemAt(b)->size());
                // QRect::right is inclusive, so time.right() + 1 is the first pixel past the time
                // cell; both rects are in line coordinates.
                EXPECT_GE(link.left(), time.right() + 1) << b;
                EXPECT_EQ(link.width(), 30) << b;
            }
        }
        // Rows run newest stored first, so row 2 is the long name and row 0 the long number.
        Control* name = RowButton(window, 2, "la_name");
        EXPECT_TRUE(name->GetTextPlacement().cut);
        EXPECT_TRUE(name->GetTextPlacement().shown.startsWith("Wolfe"));
        // U+2026 is the ellipsis that ends a cut text.
        EXPECT_TRUE(name->GetTextPlacement().shown.endsWith(QChar(0x2026)));
        EXPECT_TRUE(RowButton(window, 0, "la_number")->GetTextPlacement().cut);
    };
    check("panel closed");
    // Opening the edit panel narrows the list below its header's width, which the second pass
    // checks.
    Click(window, "addr_add");
    ASSERT_TRUE(Visible(window, "addr_edp"));
    check("panel open");
    // A reload lays every row out again, the last one too.
    Search(window, QString());
    check("panel open, reloaded");
}

// Saves two pictures for a person to look at; only their size and the saves themselves are
// checked.
TEST_F(AddrLayoutTest, Screenshot) {
    QString longName;
    while (longName.size() < 500)
        longName += QStringLiteral("北京市朝阳区人民医院 Emergency Department ");
    longName.truncate(500);
    StoreContact(longName.toStdString(), "8099", 1);
    StoreContact("张三", "13800138000", 2);
    StoreContact("李四", "8001", 1);
    StoreContact("O'Brien", "0044207946", 2);
    StoreContact("Reception", "8000", 1);
    StoreCall("*913800138000", "2024-03-05 12:00:00");
    StoreCall("8001", "2024-03-06 09:30:12");
    CDlgAddrWnd* window = Open();
    const QString dir = QStringLiteral(QZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // A selected row puts its highlight into the picture.
    qobject_cast<List*>(Find(window, "addr_list"))->SelectItem(2);
    QTest::qWait(50);
    QPixmap shot = window->grab();
    EXPECT_EQ(shot.size(), QSize(600, 400));
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/addr_book.png")));
    // With the edit panel open on the contact with the long name.
    Click(RowButton(window, 4, "addr_edit"));
    QTest::qWait(50);
    shot = window->grab();
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/addr_book_edit.png")));
}

} // namespace
