// What the window does with presses: moving the expansion between rows,
// delete and clear after a question, redial on the main window, closing, and
// independent windows per opening.
#include "history_fixture.h"

#include "database.h"
#include "lines.h"
#include "skin_archive.h"
#include "wait_for.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

std::string Str(const QString& text) {
    return text.toStdString();
}
std::string Str(const QStringList& list) {
    return list.join(QLatin1Char('|')).toStdString();
}

std::vector<CDlgHisWnd*> OpenHistoryWindows() {
    std::vector<CDlgHisWnd*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CDlgHisWnd*>(widget); window && window->isVisible())
            windows.push_back(window);
    return windows;
}

class HistoryActionsTest : public HistoryWindowTest {
protected:
    // Three calls, newest first: 3003, 2002, 1001.
    CDlgHisWnd* OpenWithThreeCalls() {
        AddCall(1, 1, "61", "1001");
        AddCall(2, 0, "0", "2002");
        AddCall(1, 0, "0", "3003");
        CreateMainWindow();
        if (HasFatalFailure())
            return nullptr;
        return OpenHistory();
    }
};

TEST_F(HistoryActionsTest, PressingARowMovesTheExpansionToIt) {
    CDlgHisWnd* w = OpenWithThreeCalls();
    ASSERT_NE(w, nullptr);
    Control* first = Row(w, 0);
    Control* second = Row(w, 1);
    Control* third = Row(w, 2);
    ASSERT_TRUE(IsExpanded(first));

    ClickInRow(third, "call_num");
    EXPECT_TRUE(IsExpanded(third));
    EXPECT_FALSE(IsExpanded(first));
    EXPECT_EQ(Str(Part(first, "call_ico")->GetBkImage()), "file='out.png' dest='0,0,16,16'");
    EXPECT_EQ(Str(Part(third, "call_ico")->GetBkImage()), "file='callout.png' dest='0,0,32,32'");
    EXPECT_EQ(Rows(w)->GetCurSel(), 2);

    // Pressed again it stays expanded.
    ClickInRow(third, "call_ico");
    EXPECT_TRUE(IsExpanded(third));

    // A double click does the same as a press.
    DoubleClickInRow(second, "call_ico");
    EXPECT_TRUE(IsExpanded(second));
    EXPECT_FALSE(IsExpanded(third));
    EXPECT_EQ(Str(Part(second, "call_ico")->GetBkImage()), "file='callin.png' dest='0,0,32,32'");
    EXPECT_EQ(Rows(w)->GetCurSel(), 1);
    int expanded = 0;
    for (int i = 0; i < Rows(w)->GetCount(); ++i)
        expanded += IsExpanded(Row(w, i)) ? 1 : 0;
    EXPECT_EQ(expanded, 1);
}

// A row of neither type has no pictures until it is expanded or collapsed,
// and then takes the outgoing ones.
TEST_F(HistoryActionsTest, RowOfUnknownTypeTakesTheOutgoingPictures) {
    AddCall(7, 0, "0", "777");
    AddCall(2, 0, "0", "2002");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    Control* odd = Row(w, 1);
    EXPECT_EQ(Str(Part(odd, "call_ico")->GetBkImage()), "");
    ClickInRow(odd, "call_num");
    EXPECT_EQ(Str(Part(odd, "call_ico")->GetBkImage()), "file='callout.png' dest='0,0,32,32'");
    ClickInRow(Row(w, 0), "call_num");
    EXPECT_EQ(Str(Part(odd, "call_ico")->GetBkImage()), "file='out.png' dest='0,0,16,16'");
    EXPECT_EQ(Str(Part(odd, "call_num")->GetBkImage()), "");
}

TEST_F(HistoryActionsTest, DeleteAnsweredNoChangesNothing) {
    CDlgHisWnd* w = OpenWithThreeCalls();
    ASSERT_NE(w, nullptr);
    answers_ = {MsgResult::No};
    ClickInRow(Row(w, 0), "btn_del");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Str(boxes_[0].text), "是否删除本条历史？");
    EXPECT_EQ(Str(boxes_[0].caption), "");
    EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Question);
    EXPECT_FALSE(w->GetPaintManager().IsTimerActive(1));
    PumpEventsFor(300ms);
    EXPECT_EQ(Str(Numbers(w)), "3003|2002|1001");
    EXPECT_EQ(HistoryRowsInDatabase(), 3);
    EXPECT_TRUE(IsExpanded(Row(w, 0)));
}

// Yes arms the 100 ms one-shot timer; when it fires the selected row leaves
// the database and the list, nothing stays expanded and the count drops.
TEST_F(HistoryActionsTest, DeleteAnsweredYesRemovesTheSelectedRowWhenTheTimerFires) {
    CDlgHisWnd* w = OpenWithThreeCalls();
    ASSERT_NE(w, nullptr);
    ClickInRow(Row(w, 1), "call_num");
    answers_ = {MsgResult::Yes};
    ClickInRow(Row(w, 1), "btn_del");
    ASSERT_EQ(boxes_.size(), 1u);
    // Deferred: the list is unchanged until the timer fires.
    EXPECT_TRUE(w->GetPaintManager().IsTimerActive(1));
    EXPECT_EQ(Numbers(w).size(), 3);

    ASSERT_TRUE(WaitFor([&] { return Numbers(w).size() == 2; }, 2s));
    EXPECT_FALSE(w->GetPaintManager().IsTimerActive(1));
    EXPECT_EQ(Str(Numbers(w)), "3003|1001");
    EXPECT_EQ(HistoryRowsInDatabase(), 2);
    EXPECT_EQ(HistoryRowsInDatabase("number = '2002'"), 0);
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：2");
    for (int i = 0; i < Rows(w)->GetCount(); ++i)
        EXPECT_FALSE(IsExpanded(Row(w, i))) << i;

    // A further press expands a row again with nothing left over from the delete.
    ClickInRow(Row(w, 1), "call_num");
    EXPECT_TRUE(IsExpanded(Row(w, 1)));
    EXPECT_FALSE(IsExpanded(Row(w, 0)));
}

// A call listed twice (its number matches two contacts): deleting one entry
// deletes the database row, the other entry stays until the next load.
TEST_F(HistoryActionsTest, DeletingOneEntryOfACallListedTwice) {
    AddContact("甲", "12'34");
    AddContact("乙", "12'34");
    AddCall(1, 0, "0", "5555");
    AddCall(2, 1, "9", "12'34");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Str(Numbers(w)), "12'34|12'34|5555");
    answers_ = {MsgResult::Yes};
    ClickInRow(Row(w, 0), "btn_del");
    ASSERT_TRUE(WaitFor([&] { return Numbers(w).size() == 2; }, 2s));
    EXPECT_EQ(Str(Numbers(w)), "12'34|5555");
    EXPECT_EQ(HistoryRowsInDatabase("number = '12''34'"), 0);
    EXPECT_EQ(HistoryRowsInDatabase(), 1);
    Click(w, "his_type_dialed");
    Click(w, "his_type_all");
    EXPECT_EQ(Str(Numbers(w)), "5555");
}

// Clearing deletes the rows of the chosen category only and empties the list.
TEST_F(HistoryActionsTest, ClearDeletesTheChosenCategory) {
    struct Case {
        const char* option;
        const char* left; // numbers left in the table, newest first
    };
    const Case cases[] = {
        {"his_type_all", ""},
        {"his_type_dialed", "2004|2003|2002|2001"},
        {"his_type_missed", "1003|2001|1002|1001"},
        {"his_type_answered", "1003|2004|2003|2002|1002|1001"},
    };
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(DbExec("delete from history"));
        AddCallOfEveryKind();
        CDlgHisWnd* w = OpenHistory();
        ASSERT_NE(w, nullptr);
        Click(w, c.option);
        boxes_.clear();
        answers_ = {MsgResult::Yes};
        Click(w, "his_clear");
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(Str(boxes_[0].text), "确定清除选定类型的呼叫历史？");
        EXPECT_EQ(Str(boxes_[0].caption), "");
        EXPECT_EQ(boxes_[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(boxes_[0].icon, MsgIcon::Question);
        EXPECT_EQ(Rows(w)->GetCount(), 0);
        EXPECT_EQ(Str(Text(w, "his_count")), "总计：0");

        QStringList left;
        DbQuery("select number from history order by id desc", {}, [&](const DbRow& row) {
            std::string number;
            row.ReadText("number", number);
            left << QString::fromStdString(number);
        });
        EXPECT_EQ(Str(left), c.left);
        delete w;
    }
}

TEST_F(HistoryActionsTest, ClearAnsweredNoChangesNothing) {
    CDlgHisWnd* w = OpenWithThreeCalls();
    ASSERT_NE(w, nullptr);
    answers_ = {MsgResult::No};
    Click(w, "his_clear");
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Str(Numbers(w)), "3003|2002|1001");
    EXPECT_EQ(HistoryRowsInDatabase(), 3);
    EXPECT_EQ(Str(Text(w, "his_count")), "总计：3");
}

// On an idle line the number goes into the main window's number display (with
// "*9" for the outside line unless it starts with '*' or '#') and the window
// closes; without a registered account no call is placed.
TEST_F(HistoryActionsTest, RedialShowsTheNumberOnTheMainWindowAndCloses) {
    struct Case {
        const char* button;
        const char* number;
        const char* shown;
    };
    const Case cases[] = {
        {"btn_redial", "1001", "1001"},    {"btn_redial", "*8123", "*8123"},
        {"btn_extdial", "1001", "*91001"}, {"btn_extdial", "*8123", "*8123"},
        {"btn_extdial", "#55", "#55"},     {"btn_extdial", "", "*9"},
        {"btn_redial", "12'34", "12'34"},
    };
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.number);
        ASSERT_TRUE(DbExec("delete from history"));
        AddCall(2, 1, "5", c.number);
        Find("edit_dialnum")->SetText(QString());
        Find("edit_dialnum")->SetOwnVisible(false);
        Find("last_callhis_list")->SetOwnVisible(true);

        QPointer<CDlgHisWnd> w = OpenHistory();
        ASSERT_TRUE(w);
        ClickInRow(Row(w, 0), c.button);
        EXPECT_EQ(Str(Find("edit_dialnum")->GetText()), c.shown);
        EXPECT_TRUE(Find("edit_dialnum")->IsOwnVisible());
        EXPECT_FALSE(Find("last_callhis_list")->IsOwnVisible());
        EXPECT_EQ(g_callIds[g_currentLine], -1);
        // The close request is posted; the window goes once it is handled.
        ASSERT_TRUE(WaitFor([&] { return w.isNull(); }, 2s));
        EXPECT_TRUE(window_->isVisible());
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(HistoryRowsInDatabase(), 1); // no call was logged
}

TEST_F(HistoryActionsTest, RedialOnABusyLineDoesNothing) {
    CDlgHisWnd* raw = OpenWithThreeCalls();
    ASSERT_NE(raw, nullptr);
    QPointer<CDlgHisWnd> w = raw;
    Find("edit_dialnum")->SetText(QStringLiteral("8888"));
    g_callIds[g_currentLine] = 0; // the current line has a call

    ClickInRow(Row(w, 0), "btn_redial");
    ClickInRow(Row(w, 0), "btn_extdial");
    PumpEventsFor(200ms);
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Str(Find("edit_dialnum")->GetText()), "8888");
    EXPECT_EQ(HistoryRowsInDatabase(), 3);
    g_callIds[g_currentLine] = -1;
}

TEST_F(HistoryActionsTest, EscapeAndTheCloseButtonCloseOnlyThisWindow) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    QPointer<CDlgHisWnd> first = OpenHistory();
    QPointer<CDlgHisWnd> second = OpenHistory();
    ASSERT_TRUE(first && second);
    QTest::keyClick(first, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }, 2s));
    EXPECT_FALSE(second.isNull());
    Click(second, "closebtn");
    ASSERT_TRUE(WaitFor([&] { return second.isNull(); }, 2s));
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(boxes_.empty()); // the main window's quit question never came
}

TEST_F(HistoryActionsTest, CaptionButtonsMaximiseAndRestore) {
    CDlgHisWnd* w = OpenWithThreeCalls();
    ASSERT_NE(w, nullptr);
    Click(w, "maxbtn");
    ASSERT_TRUE(WaitFor([&] { return w->isMaximized(); }, 2s));
    EXPECT_FALSE(w->FindControl(QStringLiteral("maxbtn"))->IsOwnVisible());
    EXPECT_TRUE(w->FindControl(QStringLiteral("restorebtn"))->IsOwnVisible());
    Click(w, "restorebtn");
    ASSERT_TRUE(WaitFor([&] { return !w->isMaximized(); }, 2s));
    EXPECT_TRUE(w->FindControl(QStringLiteral("maxbtn"))->IsOwnVisible());
    Click(w, "minbtn");
    EXPECT_TRUE(WaitFor([&] { return w->isMinimized(); }, 2s));
}

// Every press of the main window's history button opens a further window with
// its own list and category.
TEST_F(HistoryActionsTest, EachPressOfTheHistoryButtonOpensAnotherWindow) {
    AddCall(1, 0, "0", "1001");
    AddCall(2, 1, "3", "2001");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    Click(Find("btn_his"));
    Click(Find("btn_his"));
    const std::vector<CDlgHisWnd*> windows = OpenHistoryWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->size(), QSize(600, 400));
    EXPECT_EQ(Str(windows[0]->windowTitle()), "KORVEL QZV T47");
    Click(windows[0], "his_type_dialed");
    EXPECT_EQ(Str(Numbers(windows[0])), "1001");
    EXPECT_EQ(Str(Numbers(windows[1])), "2001|1001");
    ClickInRow(Row(windows[1], 1), "call_num");
    EXPECT_TRUE(IsExpanded(Row(windows[0], 0)));
    EXPECT_TRUE(IsExpanded(Row(windows[1], 1)));
}

// A history layout that cannot be built ends the running program: the error
// box, then the event loop is told to quit; no window stays behind.
TEST_F(HistoryActionsTest, MissingLayoutShowsTheErrorAndEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    SetResourceZip(QStringLiteral("no-such-archive.dat"));
    OpenHistoryWindow();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(Str(boxes_[0].text), "Missing skin data..");
    EXPECT_EQ(Str(boxes_[0].caption), "ERROR");
    EXPECT_EQ(boxes_[0].icon, MsgIcon::Error);
    QEventLoop loop;
    QTimer::singleShot(5s, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "the quit request did not come";
    EXPECT_TRUE(OpenHistoryWindows().empty());
}

TEST_F(HistoryActionsTest, Screenshot) {
    AddContact("张三", "1001");
    AddContact("李四", "8002");
    AddCall(1, 1, "65", "1001", "2024-05-06 09:15:02");
    AddCall(2, 0, "0", "13800138000", "2024-05-06 10:20:41");
    AddCall(2, 1, "3725", "8002", "2024-05-07 14:03:11");
    AddCall(1, 3, "0", "*98002", "2024-05-07 16:45:30");
    AddCall(1, 0, "0", "12'34", "2024-05-08 08:00:00");
    AddCall(2, 1, "12", "*9" + std::string(40, '6'), "2024-05-08 09:00:00");
    ASSERT_NO_FATAL_FAILURE(CreateMainWindow());
    CDlgHisWnd* w = OpenHistory();
    ASSERT_NE(w, nullptr);
    ClickInRow(Row(w, 3), "call_num");
    const QString dir = QStringLiteral(QZV_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    const QPixmap shot = w->grab();
    EXPECT_EQ(shot.size(), QSize(600, 400));
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/history.png")));
}

} // namespace
