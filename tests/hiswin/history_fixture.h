#pragma once

#include "dlg_his.h"
#include "list.h"
#include "main_window_fixture.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>

// History windows opened beside the real main window the way its history
// button opens them.
class HistoryWindowTest : public MainWindowTest {
protected:
    void TearDown() override;

    // The main window, shown, with no message box raised on the way.
    void CreateMainWindow();
    // A further history window, built, centred and shown.
    CDlgHisWnd* OpenHistory();

    // History rows as call control writes them; returns the row id.
    long long AddCall(int type, int answered, const std::string& length, const std::string& number,
                      const std::string& time = "2024-05-06 07:08:09");
    // Seven rows covering every type and answered code: 1001-1003 outgoing,
    // 2001-2004 incoming, 1003 inserted last.
    void AddCallOfEveryKind();
    void AddContact(const std::string& name, const std::string& phone);
    int HistoryRowsInDatabase(const char* where = "1");

    // Reading a window back.
    static List* Rows(CDlgHisWnd* window);
    static Control* Row(CDlgHisWnd* window, int index);
    static Control* Part(Control* row, const char* name);
    static QString PartText(Control* row, const char* name);
    // call_num of every row, top to bottom.
    static QStringList Numbers(CDlgHisWnd* window);
    // The first row showing that number.
    static Control* RowOfNumber(CDlgHisWnd* window, const QString& number);
    using MainWindowTest::Text;
    static QString Text(CDlgHisWnd* window, const char* name);
    static bool IsExpanded(Control* row);

    using MainWindowTest::Click;
    void Click(Control* control);
    void Click(CDlgHisWnd* window, const char* name);
    void ClickInRow(Control* row, const char* name);
    void DoubleClickInRow(Control* row, const char* name);
};
