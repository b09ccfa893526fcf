/*
 * Provides the helpers behind the history-window tests: rows are put into the history and addr
 * tables through the database helpers, extra CDlgHisWnd windows are opened, their lists are read
 * back, and clicks are sent to them. Reading goes from the "his_list" list to each row item, then
 * to a named part of that row such as "call_num". A part that cannot be found reads as
 * "<missing>". TearDown deletes the history windows before the base fixture's teardown runs.
 */
#include "history_fixture.h"

#include "database.h"

#include <QApplication>
#include <QTest>

// Deletes only top-level widgets that are CDlgHisWnd, then hands over to MainWindowTest, so
// history windows are gone before the main window's cleanup.
void HistoryWindowTest::TearDown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CDlgHisWnd*>(widget))
            delete widget;
    MainWindowTest::TearDown();
}

void HistoryWindowTest::CreateMainWindow() {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    // The streamed message is built only when the assertion fails, and then boxes_ holds at least
    // one box to name.
    ASSERT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();
}

CDlgHisWnd* HistoryWindowTest::OpenHistory() {
    auto* window = new CDlgHisWnd;
    // On failure this records a non-fatal failure and returns nullptr, which callers check with
    // ASSERT_NE or ASSERT_TRUE.
    if (!window->Create(QStringLiteral("KORVEL QZV T47"), 600, 400)) {
        ADD_FAILURE() << "the history window was not created";
        return nullptr;
    }
    window->CenterWindow();
    window->show();
    // Waits for exposure so that later clicks and size checks act on a shown window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

long long HistoryWindowTest::AddCall(int type, int answered, const std::string& length,
                                     const std::string& number, const std::string& time) {
    // The integer codes are widened to long long for the bound values, and the id DbInsert returns
    // is passed on.
    return DbInsert("insert into history (type, answered, length, number, time) values (?, ?, ?, ?, ?)",
                    {static_cast<long long>(type), static_cast<long long>(answered), length, number, time});
}

// Ids rise in this order, so a newest-first list of all calls starts with 1003 and then 2004.
void HistoryWindowTest::AddCallOfEveryKind() {
    AddCall(1, 1, "10", "1001");
    AddCall(1, 0, "0", "1002");
    AddCall(2, 1, "20", "2001");
    AddCall(2, 0, "0", "2002");
    AddCall(2, 2, "0", "2003");
    AddCall(2, 3, "0", "2004");
    AddCall(1, 3, "0", "1003");
}

void HistoryWindowTest::AddContact(const std::string& name, const std::string& phone) {
    DbExec("insert into addr (name, phone, type) values (?, ?, 0)", {name, phone});
}

int HistoryWindowTest::HistoryRowsInDatabase(const char* where) {
    // The count stays -1 if the query gives no row, for example when the history table has been
    // dropped; where is pasted into the SQL as it stands.
    int count = -1;
    DbQuery((std::string("select count(*) as n from history where ") + where).c_str(), {},
            [&](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

List* HistoryWindowTest::Rows(CDlgHisWnd* window) {
    return qobject_cast<List*>(window->FindControl(QStringLiteral("his_list")));
}

Control* HistoryWindowTest::Row(CDlgHisWnd* window, int index) {
    List* list = Rows(window);
    return list ? list->GetItemAt(index) : nullptr;
}

Control* HistoryWindowTest::Part(Control* row, const char* name) {
    return FindChildControl(row, QString::fromLatin1(name));
}

QString HistoryWindowTest::PartText(Control* row, const char* name) {
    Control* part = Part(row, name);
    // "<missing>" keeps an absent part apart from an empty text, which the tests compare with "".
    return part ? part->GetText() : QStringLiteral("<missing>");
}

QStringList HistoryWindowTest::Numbers(CDlgHisWnd* window) {
    QStringList numbers;
    List* list = Rows(window);
    for (int i = 0; list && i < list->GetCount(); ++i)
        numbers << PartText(list->GetItemAt(i), "call_num");
    return numbers;
}

Control* HistoryWindowTest::RowOfNumber(CDlgHisWnd* window, const QString& number) {
    List* list = Rows(window);
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (PartText(list->GetItemAt(i), "call_num") == number)
            return list->GetItemAt(i);
    return nullptr;
}

QString HistoryWindowTest::Text(CDlgHisWnd* window, const char* name) {
    Control* control = window->FindControl(QString::fromLatin1(name));
    return control ? control->GetText() : QStringLiteral("<missing>");
}

bool HistoryWindowTest::IsExpanded(Control* row) {
    return row->GetFixedHeight() == 45 && Part(row, "call_his_act")->IsOwnVisible() &&
           Part(row, "call_time")->IsOwnVisible();
}

void HistoryWindowTest::Click(Control* control) {
    ASSERT_NE(control, nullptr);
    // Clicks the centre of the control, in the control's own coordinates.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void HistoryWindowTest::Click(CDlgHisWnd* window, const char* name) {
    Control* control = window->FindControl(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    Click(control);
}

// Presses a label of the row: the press reaches the row through its parents.
void HistoryWindowTest::ClickInRow(Control* row, const char* name) {
    Click(Part(row, name));
}

void HistoryWindowTest::DoubleClickInRow(Control* row, const char* name) {
    Control* part = Part(row, name);
    ASSERT_NE(part, nullptr);
    // Through the window, as the system delivers it: press, release, press,
    // double click, release.
    QWidget* top = part->window();
    // The part's centre is mapped into the top-level window's coordinates, because the double
    // click is sent to that window's handle.
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       part->mapTo(top, part->rect().center()));
}
