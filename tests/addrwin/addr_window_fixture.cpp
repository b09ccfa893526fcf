/*
 * Helpers behind the address book tests. Contacts and calls are written straight into the addr and
 * history tables, and StoredContacts reads addr back. Open keeps each window as a QPointer so
 * TearDown deletes only those still alive. Rows rebuilds what a user sees by parsing each row's
 * labels. Click, Type and Search drive the real widgets with QTest, asserting first that the
 * control is there.
 */
#include "addr_window_fixture.h"

#include "database.h"
#include "list.h"
#include "stack.h"

#include <QLineEdit>
#include <QTest>
#include <ostream>

void PrintTo(const StoredContact& c, std::ostream* os) {
    *os << "{" << c.id << ", " << c.name << ", " << c.phone << ", " << c.type << "}";
}

void PrintTo(const ContactRow& r, std::ostream* os) {
    *os << "{" << r.id << ", " << r.name.toStdString() << ", " << (r.inside ? "in " : "out ")
        << r.number.toStdString() << ", " << r.time.toStdString() << "}";
}

void AddrWindowTest::TearDown() {
    // A window that closed itself leaves a null QPointer, and deleting null does nothing; windows
    // go before the base tear-down.
    for (const QPointer<CDlgAddrWnd>& window : windows_)
        delete window.data();
    windows_.clear();
    MainWindowTest::TearDown();
}

long long AddrWindowTest::StoreContact(const std::string& name, const std::string& phone,
                                       std::optional<int> type) {
    // Without a type, NULL is written into the SQL text itself and only two values are bound.
    if (!type)
        return DbInsert("insert into addr(name, phone, type) values(?, ?, null)", {name, phone});
    return DbInsert("insert into addr(name, phone, type) values(?, ?, ?)",
                    {name, phone, static_cast<long long>(*type)});
}

long long AddrWindowTest::StoreCall(const std::string& number, const std::string& time) {
    // An answered ten-second call of type 1; only number and time vary.
    return DbInsert(
        "insert into history(answered, length, number, time, type) values(1, '00:00:10', ?, ?, 1)",
        {number, time});
}

std::vector<StoredContact> AddrWindowTest::StoredContacts() const {
    std::vector<StoredContact> out;
    DbQuery("select id, name, phone, type from addr order by id", {}, [&out](const DbRow& row) {
        StoredContact c;
        int id = 0;
        // Read into an int, then widened into the long long id.
        row.ReadInt("id", id);
        c.id = id;
        row.ReadText("name", c.name);
        row.ReadText("phone", c.phone);
        row.ReadInt("type", c.type);
        out.push_back(c);
    });
    return out;
}

CDlgAddrWnd* AddrWindowTest::Open() {
    CDlgAddrWnd* window = OpenAddrWindow();
    EXPECT_NE(window, nullptr);
    if (!window)
        return nullptr;
    // Only a window that opened is remembered for TearDown.
    windows_.emplace_back(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

void AddrWindowTest::StartMainWindow() {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_TRUE(TelephonyRunning());
}

Control* AddrWindowTest::Find(CDlgAddrWnd* window, const char* name) {
    return window->FindControl(QString::fromLatin1(name));
}

std::vector<ContactRow> AddrWindowTest::Rows(CDlgAddrWnd* window) {
    std::vector<ContactRow> rows;
    auto* list = qobject_cast<List*>(Find(window, "addr_list"));
    if (!list)
        return rows;
    for (int i = 0; i < list->GetCount(); ++i) {
        Control* element = list->GetItemAt(i);
        Control* line = element->GetItemAt(0);
        ContactRow row;
        const QString number = FindChildControl(line, QStringLiteral("la_number"))->GetText();
        row.name = FindChildControl(line, QStringLiteral("la_name"))->GetText();
        // A number label is picture markup and then the number, e.g. "{i num_in.png}1001" gives
        // inside true and number "1001".
        row.inside = number.startsWith(QLatin1String("{i num_in.png}"));
        EXPECT_TRUE(row.inside || number.startsWith(QLatin1String("{i num_out.png}")))
            << number.toStdString();
        // Text after the first '}' is the number, with each "{{" turned back into "{".
        row.number = number.mid(number.indexOf(QLatin1Char('}')) + 1)
                         .replace(QStringLiteral("{{"), QStringLiteral("{"));
        row.time = line->GetItemAt(2)->GetText();
        row.id = FindChildControl(line, QStringLiteral("la_id"))->GetText().toLongLong();
        rows.push_back(row);
    }
    return rows;
}

std::vector<QString> AddrWindowTest::Names(CDlgAddrWnd* window) {
    std::vector<QString> names;
    for (const ContactRow& row : Rows(window))
        names.push_back(row.name);
    return names;
}

Control* AddrWindowTest::RowButton(CDlgAddrWnd* window, int row, const char* button) {
    auto* list = qobject_cast<List*>(Find(window, "addr_list"));
    // nullptr when the list is missing or the row index is past its end.
    if (!list || row >= list->GetCount())
        return nullptr;
    return FindChildControl(list->GetItemAt(row), QString::fromLatin1(button));
}

void AddrWindowTest::Click(Control* control) {
    ASSERT_NE(control, nullptr);
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_TRUE(control->isVisible());
    // The centre in the control's own coordinates.
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void AddrWindowTest::Click(CDlgAddrWnd* window, const char* name) {
    Click(Find(window, name));
}

void AddrWindowTest::Type(CDlgAddrWnd* window, const char* field, const QString& text) {
    auto* edit = qobject_cast<Edit*>(Find(window, field));
    ASSERT_NE(edit, nullptr) << field;
    edit->LineEdit()->clear();
    // Typed key by key where the test keyboard has the key (printable ASCII;
    // QTest aborts on any other character); other characters arrive as an
    // input method would hand them over.
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(edit->LineEdit(), c.toLatin1());
        else
            edit->LineEdit()->insert(QString(c));
    }
    // The field must end up holding exactly the requested text.
    ASSERT_EQ(edit->GetText(), text);
}

void AddrWindowTest::Search(CDlgAddrWnd* window, const QString& text) {
    Type(window, "addr_key", text);
    Click(window, "addr_search");
}

bool AddrWindowTest::Visible(CDlgAddrWnd* window, const char* name) {
    Control* control = Find(window, name);
    // False also when the control does not exist.
    return control && control->IsOwnVisible();
}

bool AddrWindowTest::Selected(CDlgAddrWnd* window, const char* option) {
    auto* o = qobject_cast<Option*>(Find(window, option));
    return o && o->IsSelected();
}
