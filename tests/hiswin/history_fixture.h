#pragma once

#include "dlg_his.h"
#include "list.h"
#include "main_dlg.h"
#include "message_box.h"
#include "temp_data_home.h"

#include <QPointer>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The real main window built offscreen from the carried skin in a fresh
// per-user folder (stack on free loopback ports, null sound device, a tray
// that exists only in the test), with message boxes answered from a script.
// History windows open beside it the way its history button opens them.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Before CreateMainWindow: an account row for the stack to register.
    void StoreAccount(const std::string& srv, const std::string& user);
    void CreateMainWindow();
    // A further history window, built, centred and shown.
    CDlgHisWnd* OpenHistory();

    // History rows as call control writes them; returns the row id.
    long long AddCall(int type, int answered, const std::string& length, const std::string& number,
                      const std::string& time = "2024-05-06 07:08:09");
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
    static QString Text(CDlgHisWnd* window, const char* name);
    static bool IsExpanded(Control* row);

    void Click(Control* control);
    void Click(CDlgHisWnd* window, const char* name);
    void ClickInRow(Control* row, const char* name);
    void DoubleClickInRow(Control* row, const char* name);
    Control* MainControl(const char* name) const;

    struct Box {
        QString text;
        QString caption;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Box> boxes_;
    std::deque<MsgResult> answers_; // for Yes/No questions; No when empty

    TempDataHome home_;
    CMainDlgWnd* main_ = nullptr;
};
