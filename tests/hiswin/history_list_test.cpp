// The list: categories, contact names, row texts and pictures, expansion at
// load, the count, and rows that call control would never write.
#include "history_fixture.h"

#include "database.h"
#include "drawn_text.h"
#include "text_render.h"

#include <algorithm>

namespace {

std::string Str(const QString& text) {
    return text.toStdString();
}
std::string Str(const QStringList& list) {
    return list.join(QLatin1Char('|')).toStdString();
}

QString Pic(const char* file, int size) {
    return QStringLiteral("file='%1' dest='0,0,%2,%2'").arg(QLatin1String(file)).arg(size);
}

QString StatePic(const char* file) {
    return QStringLiteral("file='%1' dest='160,0,176,16'").arg(QLatin1String(file));
}

class HistoryListTest : public HistoryWindowTest {};

TEST_F(HistoryListTest, LayoutTextsAndControls) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    struct Expected {
        const char* name;
        const char* kind;
        bool visible;
        QString text;
    };
    const Expected controls[] = {
        {"sys_ico", "ButtonUI", true, QString::fromUtf8("{x 5}{b}呼叫历史{/b}")},
        {"minbtn", "ButtonUI", true, ""},
        {"maxbtn", "ButtonUI", true, ""},
        {"restorebtn", "ButtonUI", false, ""},
        {"closebtn", "ButtonUI", true, ""},
        {"his_type_all", "OptionUI", true, QString::fromUtf8("{f 3}全部电话{/f}")},
        {"his_type_dialed", "OptionUI", true, QString::fromUtf8("{f 3}呼出电话{/f}")},
        {"his_type_missed", "OptionUI", true, QString::fromUtf8("{f 3}呼入未接{/f}")},
        {"his_type_answered", "OptionUI", true, QString::fromUtf8("{f 3}呼入接通{/f}")},
        {"his_clear", "ButtonUI", true, QString::fromUtf8("清除")},
        {"btn_help", "ButtonUI", true, "{b}?{/b}"},
        {"his_list", "ListUI", true, ""},
        {"his_count", "LabelUI", true, QString::fromUtf8("总计：0")},
        {"uistr_call_his_del", "LabelUI", true, QString::fromUtf8("是否删除本条历史？")},
        {"uistr_his_cnt_pre", "LabelUI", true, QString::fromUtf8("总计：%d")},
        {"uistr_his_clear", "LabelUI", true, QString::fromUtf8("确定清除选定类型的呼叫历史？")},
    };
    for (const Expected& e : controls) {
        Control* c = w->FindControl(QString::fromLatin1(e.name));
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(Str(c->GetClass()), e.kind) << e.name;
        EXPECT_EQ(c->IsOwnVisible(), e.visible) << e.name;
        EXPECT_EQ(Str(c->GetText()), Str(e.text)) << e.name;
    }
    // The text labels sit in a hidden store.
    EXPECT_FALSE(w->FindControl(QStringLiteral("uistr_his_clear"))->GetParent()->IsOwnVisible());
    // The all category is chosen at opening.
    EXPECT_TRUE(qobject_cast<Option*>(w->FindControl(QStringLiteral("his_type_all")))->IsSelected());
    EXPECT_TRUE(boxes_.empty());
}

// Every category lists its own rows, newest first, with its count; choosing
// the category already shown does not reload.
// Every button's text, the help button's "?" among them, stands out from
// its picture as readable text must.
TEST_F(HistoryListTest, ButtonTextsAreReadable) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    Control* help = w->FindControl(QStringLiteral("btn_help"));
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_GE(DrawnTextContrast(help), kReadableContrast);
    const QStringList hard = HardToReadButtons(w);
    EXPECT_TRUE(hard.isEmpty()) << hard.join(", ").toStdString();
}

TEST_F(HistoryListTest, CategoriesListTheirRowsNewestFirst) {
    AddCallOfEveryKind();
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);

    struct Case {
        const char* option;
        const char* numbers;
        const char* count;
    };
    const Case cases[] = {
        {"his_type_dialed", "1003|1002|1001", "总计：3"},
        {"his_type_missed", "2004|2003|2002", "总计：3"},
        {"his_type_answered", "2001", "总计：1"},
        {"his_type_all", "1003|2004|2003|2002|2001|1002|1001", "总计：7"},
    };
    EXPECT_EQ(Str(Numbers(w)), cases[3].numbers);
    EXPECT_EQ(Str(Text(w, "his_count")), cases[3].count);
    for (const Case& c : cases) {
        Click(w, c.option);
        EXPECT_EQ(Str(Numbers(w)), c.numbers) << c.option;
        EXPECT_EQ(Str(Text(w, "his_count")), c.count) << c.option;
    }

    // A call logged meanwhile shows at the next load, not on a second press
    // of the option already chosen.
    AddCall(1, 0, "0", "1004");
    Click(w, "his_type_all");
    EXPECT_EQ(Numbers(w).size(), 7);
    Click(w, "his_type_dialed");
    EXPECT_EQ(Str(Numbers(w)), "1004|1003|1002|1001");
}

// Names come from contacts whose phone is the number, or the number without a
// one- or two-character prefix; two matching contacts list the call twice.
TEST_F(HistoryListTest, NumbersShowTheNamesOfMatchingContacts) {
    AddContact("张三", "1001");
    AddContact("O'Brien", "12'34");
    AddContact("甲", "3003");
    AddContact("乙", "3003");
    AddCall(1, 1, "5", "1001");
    AddCall(1, 1, "5", "*91001");
    AddCall(2, 1, "5", "01001");
    AddCall(1, 0, "0", "9991001"); // three characters before the phone: no match
    AddCall(1, 0, "0", "12'34");
    AddCall(2, 0, "0", "3003");
    AddCall(2, 0, "0", "5555");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);

    QStringList shown;
    List* list = Rows(w);
    for (int i = 0; i < list->GetCount(); ++i)
        shown << PartText(list->GetItemAt(i), "call_num") + "=" + PartText(list->GetItemAt(i), "call_ico");
    // The two entries of "3003" come in the database's order.
    const QString both = shown.mid(1, 2).join('|');
    EXPECT_TRUE(both == QString::fromUtf8("3003=甲|3003=乙") || both == QString::fromUtf8("3003=乙|3003=甲"))
        << Str(both);
    shown.remove(1, 2);
    EXPECT_EQ(Str(shown), "5555=|12'34=O'Brien|9991001=|01001=张三|*91001=张三|1001=张三");
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：8");
}

// The direction picture by type, the state picture by type and answered code,
// and the duration only for connected calls.
TEST_F(HistoryListTest, RowsShowDirectionStateAndDuration) {
    struct Case {
        int type;
        int answered;
        const char* number;
        QString direction;
        QString state;
        const char* duration;
    };
    const Case cases[] = {
        {1, 0, "100", Pic("out.png", 16), StatePic("call_failed.png"), ""},
        {1, 1, "101", Pic("out.png", 16), StatePic("call_answered.png"), "00:01:05"},
        {1, 2, "102", Pic("out.png", 16), StatePic("call_missed.png"), ""},
        {1, 3, "103", Pic("out.png", 16), StatePic("call_tone.png"), ""},
        {1, 9, "109", Pic("out.png", 16), StatePic("call_failed.png"), ""},
        {2, 0, "200", Pic("in.png", 16), StatePic("call_missed.png"), ""},
        {2, 1, "201", Pic("in.png", 16), StatePic("call_answered.png"), "00:01:05"},
        {2, 2, "202", Pic("in.png", 16), StatePic("call_missed.png"), ""},
        {2, 3, "203", Pic("in.png", 16), StatePic("call_missed.png"), ""},
        {3, 1, "301", "", "", "00:01:05"},
    };
    for (const Case& c : cases)
        AddCall(c.type, c.answered, "65", c.number, std::string("2024-01-02 03:04:") + c.number);
    AddCall(1, 0, "0", "newest"); // expanded at load; the rows above stay collapsed
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);

    for (const Case& c : cases) {
        Control* row = RowOfNumber(w, QString::fromLatin1(c.number));
        ASSERT_NE(row, nullptr) << c.number;
        EXPECT_FALSE(IsExpanded(row)) << c.number;
        EXPECT_EQ(Str(Part(row, "call_ico")->GetBkImage()), Str(c.direction)) << c.number;
        EXPECT_EQ(Str(Part(row, "call_num")->GetBkImage()), Str(c.state)) << c.number;
        EXPECT_EQ(Str(PartText(row, "call_dur")), c.duration) << c.number;
        EXPECT_EQ(Str(PartText(row, "call_time")), std::string("2024-01-02 03:04:") + c.number);
        EXPECT_EQ(Str(PartText(row, "call_ico")), "") << c.number;
    }
}

// After a load the first row is selected and expanded: 45 pixels, its time
// and buttons shown, the 32-pixel direction picture.
TEST_F(HistoryListTest, FirstRowIsSelectedAndExpanded) {
    const long long older = AddCall(1, 1, "3", "1001");
    const long long newest = AddCall(2, 1, "4", "2002");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);

    List* list = Rows(w);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetCurSel(), 0);
    Control* first = list->GetItemAt(0);
    EXPECT_TRUE(IsExpanded(first));
    EXPECT_EQ(first->height(), 45);
    EXPECT_EQ(Str(Part(first, "call_ico")->GetBkImage()), Str(Pic("callin.png", 32)));
    Control* second = list->GetItemAt(1);
    EXPECT_FALSE(IsExpanded(second));
    EXPECT_EQ(second->GetFixedHeight(), 25);
    EXPECT_EQ(second->height(), 25);
    EXPECT_EQ(Str(Part(second, "call_ico")->GetBkImage()), Str(Pic("out.png", 16)));
    // Each row carries its record id for the delete.
    EXPECT_EQ(Part(first, "btn_del")->GetUserData(), QString::number(newest));
    EXPECT_EQ(Part(second, "btn_del")->GetUserData(), QString::number(older));
    const QStringList buttons = {PartText(first, "btn_redial"), PartText(first, "btn_extdial"),
                                 PartText(first, "btn_del")};
    EXPECT_EQ(Str(buttons), "重拨|外呼|删除");
}

TEST_F(HistoryListTest, EmptyTableShowsNoRowsAndCountZero) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(w)->GetCount(), 0);
    EXPECT_EQ(Rows(w)->GetCurSel(), -1);
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：0");
    Click(w, "his_type_missed");
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：0");
}

// A table the program cannot read gives an empty list and the count 0.
TEST_F(HistoryListTest, UnreadableTableGivesAnEmptyList) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    ASSERT_TRUE(DbExec("drop table history"));
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(w)->GetCount(), 0);
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：0");
}

// Rows with empty (NULL) columns, a length that is no number, texts that look
// like markup and an over-long number are shown as they stand.
TEST_F(HistoryListTest, OddRowsAreShownSafely) {
    const std::string longNumber(300, '7');
    ASSERT_TRUE(DbExec("insert into history (type, answered, length, number, time) "
                       "values (NULL, NULL, NULL, NULL, NULL)"));
    AddCall(1, 1, "abc", "{b}1{/b}");
    AddCall(2, 1, "-5", "<b>2</b>");
    AddCall(1, 1, "99999999999999", longNumber);
    AddCall(2, 1, " 3725 s", "3725");
    ASSERT_TRUE(DbExec("insert into history (type, answered, length, number, time) "
                       "values ('in', 'x', '7', '555', 'sometime')"));
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Rows(w)->GetCount(), 6);
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：6");

    Control* text = RowOfNumber(w, QStringLiteral("555"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Str(Part(text, "call_num")->GetBkImage()), "");
    EXPECT_EQ(Str(PartText(text, "call_dur")), "");

    EXPECT_EQ(Str(PartText(RowOfNumber(w, QStringLiteral("3725")), "call_dur")), "01:02:05");
    Control* markup = RowOfNumber(w, QStringLiteral("{b}1{/b}"));
    ASSERT_NE(markup, nullptr);
    EXPECT_FALSE(Part(markup, "call_num")->IsMarkupText());
    EXPECT_EQ(Str(PartText(markup, "call_dur")), "00:00:00");
    ASSERT_NE(RowOfNumber(w, QStringLiteral("<b>2</b>")), nullptr);
    Control* huge = RowOfNumber(w, QString::fromStdString(longNumber));
    ASSERT_NE(huge, nullptr);
    EXPECT_FALSE(PartText(huge, "call_dur").isEmpty());

    Control* empty = Rows(w)->GetItemAt(5); // the oldest row
    EXPECT_EQ(Str(PartText(empty, "call_num")), "");
    EXPECT_EQ(Str(PartText(empty, "call_time")), "");
    EXPECT_EQ(Str(PartText(empty, "call_dur")), "");
    EXPECT_EQ(Str(Part(empty, "call_ico")->GetBkImage()), "");

    // The window still draws with them.
    EXPECT_FALSE(w->grab().isNull());
}

// A number too long for its room ends in "…" before the call-state picture
// at x 160 of its label, in the collapsed and the expanded row.
TEST_F(HistoryListTest, ALongNumberStopsShortOfTheCallStatePicture) {
    const std::string longNumber = "*9" + std::string(60, '8');
    AddCall(1, 1, "10", longNumber);
    AddCall(1, 0, "0", "1001");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    for (int row : {0, 1}) { // expanded, collapsed
        SCOPED_TRACE(row);
        Control* number = Part(Row(w, row), "call_num");
        EXPECT_EQ(number->GetBkImage(), StatePic(row == 0 ? "call_failed.png" : "call_answered.png"));
        EXPECT_GE(number->width(), 176);
        const TextPlacement text = number->GetTextPlacement();
        EXPECT_LT(text.box.right(), 160);
        EXPECT_EQ(text.cut, row == 1);
        if (row == 1) {
            EXPECT_TRUE(text.shown.startsWith("*98888"));
            EXPECT_TRUE(text.shown.endsWith(QChar(0x2026)));
            EXPECT_EQ(number->GetText(), QString::fromStdString(longNumber));
        }
    }
}

} // namespace
