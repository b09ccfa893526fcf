#include "addr_window_fixture.h"

#include "carried_files.h"
#include "database.h"
#include "lines.h"
#include "list.h"
#include "main_window_controls.h"
#include "main_window_hooks.h"
#include "paths.h"
#include "skin_archive.h"
#include "stack.h"
#include "udp_ports.h"

#include <QApplication>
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

void AddrWindowTest::SetUp() {
    ASSERT_TRUE(home_.ok());
    SetMessageBoxHook([this](const QString& text, const QString& caption, MsgButtons buttons, MsgIcon icon) {
        boxes_.push_back({text, caption, buttons, icon});
        if (buttons != MsgButtons::YesNo)
            return MsgResult::Ok;
        if (answers_.empty())
            return MsgResult::No;
        const MsgResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
    PrepareUserFiles();
    OpenDatabase();
    ASSERT_NE(g_db, nullptr);
    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));
}

void AddrWindowTest::TearDown() {
    for (const QPointer<CDlgAddrWnd>& window : windows_)
        delete window.data();
    windows_.clear();
    if (main_) {
        ShutdownTelephony();
        delete main_;
        main_ = nullptr;
        g_mainWindowHooks = MainWindowHooks();
        g_mainWindowControls = MainWindowControls();
    }
    for (auto& id : g_callIds)
        id = -1;
    SetMessageBoxHook(nullptr);
}

long long AddrWindowTest::StoreContact(const std::string& name, const std::string& phone,
                                       std::optional<int> type) {
    if (!type)
        return DbInsert("insert into addr(name, phone, type) values(?, ?, null)", {name, phone});
    return DbInsert("insert into addr(name, phone, type) values(?, ?, ?)",
                    {name, phone, static_cast<long long>(*type)});
}

long long AddrWindowTest::StoreCall(const std::string& number, const std::string& time) {
    return DbInsert(
        "insert into history(answered, length, number, time, type) values(1, '00:00:10', ?, ?, 1)",
        {number, time});
}

std::vector<StoredContact> AddrWindowTest::StoredContacts() const {
    std::vector<StoredContact> out;
    DbQuery("select id, name, phone, type from addr order by id", {}, [&out](const DbRow& row) {
        StoredContact c;
        int id = 0;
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
    windows_.emplace_back(window);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

void AddrWindowTest::StartMainWindow() {
    DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?",
           {std::to_string(PickFreeUdpPort()), std::to_string(PickFreeUdpPort())});
    UseNullSoundDevice(true);
    main_ = new CMainDlgWnd();
    ASSERT_TRUE(main_->Create(QStringLiteral("KORVEL QZV T47"), 280, 430));
    main_->setAttribute(Qt::WA_DeleteOnClose, false);
    main_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main_));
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
        row.inside = number.startsWith(QLatin1String("{i num_in.png}"));
        EXPECT_TRUE(row.inside || number.startsWith(QLatin1String("{i num_out.png}")))
            << number.toStdString();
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
    if (!list || row >= list->GetCount())
        return nullptr;
    return FindChildControl(list->GetItemAt(row), QString::fromLatin1(button));
}

void AddrWindowTest::Click(Control* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void AddrWindowTest::Click(CDlgAddrWnd* window, const char* name) {
    Click(Find(window, name));
}

void AddrWindowTest::Type(CDlgAddrWnd* window, const char* field, const QString& text) {
    auto* edit = qobject_cast<Edit*>(Find(window, field));
    ASSERT_NE(edit, nullptr) << field;
    edit->LineEdit()->clear();
    // Typed key by key where the test keyboard can; other characters arrive
    // as an input method would hand them over.
    QTest::keyClicks(edit->LineEdit(), text);
    if (edit->GetText() != text)
        edit->LineEdit()->insert(text.mid(edit->GetText().size()));
    ASSERT_EQ(edit->GetText(), text);
}

void AddrWindowTest::Search(CDlgAddrWnd* window, const QString& text) {
    Type(window, "addr_key", text);
    Click(window, "addr_search");
}

bool AddrWindowTest::Visible(CDlgAddrWnd* window, const char* name) {
    Control* control = Find(window, name);
    return control && control->IsVisible();
}

bool AddrWindowTest::Selected(CDlgAddrWnd* window, const char* option) {
    auto* o = qobject_cast<Option*>(Find(window, option));
    return o && o->IsSelected();
}

QString AddrWindowTest::MainText(const char* name) const {
    Control* control = main_ ? main_->FindControl(QString::fromLatin1(name)) : nullptr;
    return control ? control->GetText() : QStringLiteral("<missing>");
}

bool AddrWindowTest::MainVisible(const char* name) const {
    Control* control = main_ ? main_->FindControl(QString::fromLatin1(name)) : nullptr;
    return control && control->IsVisible();
}
