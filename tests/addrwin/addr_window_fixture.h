#pragma once

#include "controls.h"
#include "database.h"
#include "dlg_addr.h"
#include "main_window_fixture.h"

#include <QPointer>
#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// One list row as the user sees it.
struct ContactRow {
    QString name;
    QString number; // the number behind the picture, as stored
    bool inside = false;
    QString time;
    long long id = 0;
};

// One row of table addr.
struct StoredContact {
    long long id = 0;
    std::string name;
    std::string phone;
    int type = 0;
    bool operator==(const StoredContact&) const = default;
};
void PrintTo(const StoredContact& contact, std::ostream* os);
void PrintTo(const ContactRow& row, std::ostream* os);

// Address book windows over a fresh per-user folder: the carried skin archive
// and template database written into it and opened the way the program opens
// them. The main window is started only by the tests that dial.
class AddrWindowTest : public MainWindowTest {
protected:
    void TearDown() override;

    // Rows straight into the database, as another window or an older program
    // would have left them. A type of nullopt stores NULL.
    long long StoreContact(const std::string& name, const std::string& phone, std::optional<int> type = 2);
    long long StoreCall(const std::string& number, const std::string& time);
    // The contacts table as stored, in id order.
    std::vector<StoredContact> StoredContacts() const;

    CDlgAddrWnd* Open();
    void StartMainWindow();

    using MainWindowTest::Find;
    static Control* Find(CDlgAddrWnd* window, const char* name);
    static std::vector<ContactRow> Rows(CDlgAddrWnd* window);
    static std::vector<QString> Names(CDlgAddrWnd* window);
    // The row's button by its name ("redial", "addr_edit", "addr_del").
    static Control* RowButton(CDlgAddrWnd* window, int row, const char* button);
    using MainWindowTest::Click;
    static void Click(Control* control);
    static void Click(CDlgAddrWnd* window, const char* name);
    // Types into addr_key (replacing its text) and presses addr_search.
    static void Search(CDlgAddrWnd* window, const QString& text);
    // Types into one of the edit panel's fields, replacing its text.
    static void Type(CDlgAddrWnd* window, const char* field, const QString& text);
    using MainWindowTest::Visible;
    static bool Visible(CDlgAddrWnd* window, const char* name);
    static bool Selected(CDlgAddrWnd* window, const char* option);

    std::vector<QPointer<CDlgAddrWnd>> windows_;
};
