#include "dlg_addr.h"

#include "database.h"
#include "lines.h"
#include "list.h"
#include "main_window_controls.h"
#include "markup.h"
#include "message_box.h"
#include "text_helpers.h"

#include <string>

namespace {

constexpr int kDeleteTimerId = 1;
constexpr int kDeleteDelayMs = 100;

const QString kInsidePicture = QStringLiteral("{i num_in.png}");
const QString kOutsidePicture = QStringLiteral("{i num_out.png}");
// Outside numbers go through the PBX's outside line.
const QString kOutsideLinePrefix = QStringLiteral("*9");

// One row per contact name, with the time of the newest history row whose
// number is the contact's number, or that number behind one or two extra
// leading characters (an outside-line prefix). Of several contacts sharing a
// name the newest one stands for the name. Both choices are made explicitly
// so that they do not depend on the order in which SQLite visits the join.
constexpr char kContactsHead[] =
    "with joined as ("
    "select addr.id as id,name,phone,addr.type as type,time,history.id as history_id "
    "from addr left join history "
    "on phone=number or phone=substr(number,2,30) or phone=substr(number,3,30) ";
// The search text is bound to ?1 with its LIKE wildcards escaped.
constexpr char kContactsFilter[] = "where phone like ?1 escape '\\' or name like ?1 escape '\\' ";
constexpr char kContactsTail[] = "), ranked as (select *,row_number() over "
                                 "(partition by name order by id desc,history_id desc) as pick from joined) "
                                 "select id,name,phone,type,time from ranked where pick=1 ";

const char* OrderClause(int sort) {
    switch (sort) {
    case CDlgAddrWnd::kSortById:
        return "order by id desc";
    case CDlgAddrWnd::kSortByName:
        return "order by name desc";
    case CDlgAddrWnd::kSortByNumber:
        return "order by phone desc";
    case CDlgAddrWnd::kSortByLastCall:
        return "order by time desc";
    default:
        return "";
    }
}

// "%text%" for LIKE, with the text's own "%", "_" and "\" matching themselves.
std::string LikeAnywhere(const QString& text) {
    std::string pattern = "%";
    for (char c : WideToUtf8(text)) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// The number shown behind a row's picture, as it was stored.
QString NumberOfRow(const QString& numberText) {
    QString number = numberText.mid(numberText.indexOf(QLatin1Char('}')) + 1);
    number.replace(QStringLiteral("{{"), QStringLiteral("{"));
    return number;
}

bool IsInsideContact(const QString& numberText) {
    return numberText.startsWith(kInsidePicture);
}

Label* NewLabel(const char* name, int maxWidth) {
    auto* label = new Label;
    if (name)
        label->SetName(QString::fromLatin1(name));
    label->SetAttribute(QStringLiteral("maxwidth"), QString::number(maxWidth));
    return label;
}

} // namespace

CDlgAddrWnd::CDlgAddrWnd() = default;

void CDlgAddrWnd::InitWindow() {
    LoadContacts(kSortById, std::nullopt);
}

QString CDlgAddrWnd::SearchText() const {
    Control* key = FindControl(QStringLiteral("addr_key"));
    return key ? key->GetText() : QString();
}

void CDlgAddrWnd::LoadContacts(int sort, const std::optional<QString>& filter) {
    auto* list = qobject_cast<List*>(FindControl(QStringLiteral("addr_list")));
    if (!list)
        return;
    list->RemoveAll();

    std::string sql = kContactsHead;
    if (filter)
        sql += kContactsFilter;
    sql += kContactsTail;
    sql += OrderClause(sort);

    auto addRow = [this](const DbRow& row) {
        int id = 0, type = 0;
        std::string name, phone, time;
        row.ReadInt("id", id);
        row.ReadText("name", name);
        row.ReadText("phone", phone);
        row.ReadInt("type", type);
        row.ReadText("time", time);
        AddContactRow(id, QString::fromStdString(name), QString::fromStdString(phone), type,
                      QString::fromStdString(time));
    };
    if (filter)
        DbQuery(sql.c_str(), {LikeAnywhere(*filter)}, addRow);
    else
        DbQuery(sql.c_str(), {}, addRow);
}

void CDlgAddrWnd::AddContactRow(int id, const QString& name, const QString& phone, int type,
                                const QString& time) {
    auto* list = qobject_cast<List*>(FindControl(QStringLiteral("addr_list")));
    if (!list)
        return;
    auto* row = new ListContainerElement;
    auto* line = new HorizontalLayout;
    Label* nameLabel = NewLabel("la_name", 120);
    Label* numberLabel = NewLabel("la_number", 120);
    Label* timeLabel = NewLabel(nullptr, 150);
    Label* idLabel = NewLabel("la_id", 0);
    idLabel->SetOwnVisible(false);
    auto* actions = new HorizontalLayout;
    auto* dial = new Button;
    auto* edit = new Button;
    auto* del = new Button;
    line->Add(nameLabel);
    line->Add(numberLabel);
    line->Add(timeLabel);
    line->Add(idLabel);
    line->Add(actions);
    actions->Add(dial);
    actions->Add(edit);
    actions->Add(del);
    row->Add(line);
    list->Add(row);

    row->ApplyAttributeList(QStringLiteral("height=\"25\""));
    const struct {
        Button* button;
        const char* name;
        const char* text;
    } buttons[] = {{dial, "redial", "uistr_addr_redial"},
                   {edit, "addr_edit", "uistr_addr_edit"},
                   {del, "addr_del", "uistr_addr_del"}};
    for (const auto& b : buttons) {
        b.button->SetName(QString::fromLatin1(b.name));
        b.button->SetAttribute(QStringLiteral("maxwidth"), QStringLiteral("30"));
        b.button->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
        b.button->SetText(UiString(&pm_, QString::fromLatin1(b.text)));
    }
    numberLabel->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));

    // Names, numbers and times are the user's text, never markup.
    nameLabel->SetPlainText(name);
    nameLabel->SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
    numberLabel->SetText((type == 1 ? kInsidePicture : kOutsidePicture) + EscapeMarkup(phone));
    idLabel->SetPlainText(QString::number(id));
    if (!time.isEmpty())
        timeLabel->SetPlainText(time);
}

void CDlgAddrWnd::ShowEditPanel(bool show) {
    if (Control* panel = FindControl(QStringLiteral("addr_edp")))
        panel->SetOwnVisible(show);
}

void CDlgAddrWnd::SelectContactType(bool inside) {
    auto* insideOption = qobject_cast<Option*>(FindControl(QStringLiteral("addr_in")));
    auto* outsideOption = qobject_cast<Option*>(FindControl(QStringLiteral("addr_out")));
    if (insideOption)
        insideOption->Selected(inside);
    if (outsideOption)
        outsideOption->Selected(!inside);
}

void CDlgAddrWnd::StartNewContact() {
    for (const char* name : {"addr_id", "addr_name", "addr_number"})
        if (Control* field = FindControl(QString::fromLatin1(name))) {
            field->SetPlainText(QString());
            field->Invalidate();
        }
    // A new contact is an outside number unless the user chooses otherwise.
    SelectContactType(false);
    ShowEditPanel(true);
}

void CDlgAddrWnd::EditContact(Control* rowLayout) {
    Control* nameField = FindControl(QStringLiteral("addr_name"));
    Control* numberField = FindControl(QStringLiteral("addr_number"));
    Control* idField = FindControl(QStringLiteral("addr_id"));
    if (Control* name = FindChildControl(rowLayout, QStringLiteral("la_name")); name && nameField) {
        nameField->SetPlainText(name->GetText());
        nameField->Invalidate();
    }
    if (Control* number = FindChildControl(rowLayout, QStringLiteral("la_number"))) {
        SelectContactType(IsInsideContact(number->GetText()));
        if (numberField) {
            numberField->SetPlainText(NumberOfRow(number->GetText()));
            numberField->Invalidate();
        }
    }
    if (Control* id = FindChildControl(rowLayout, QStringLiteral("la_id")); id && idField) {
        idField->SetPlainText(id->GetText());
        idField->Invalidate();
    }
    ShowEditPanel(true);
}

bool CDlgAddrWnd::SaveContact() {
    Control* nameField = FindControl(QStringLiteral("addr_name"));
    Control* numberField = FindControl(QStringLiteral("addr_number"));
    const QString name = nameField ? nameField->GetText() : QString();
    const QString number = numberField ? numberField->GetText() : QString();
    if (name.isEmpty() || number.isEmpty())
        return false;
    auto* outside = qobject_cast<Option*>(FindControl(QStringLiteral("addr_out")));
    const long long type = (outside && outside->IsSelected()) ? 2 : 1;
    Control* idField = FindControl(QStringLiteral("addr_id"));
    const int id = AtoiReading((idField ? idField->GetText() : QString()).toStdString().c_str());
    if (id < 1)
        DbExec("insert into addr(name, phone, type) values(?, ?, ?)",
               {WideToUtf8(name), WideToUtf8(number), type});
    else
        DbExec("update addr set name=?, phone=?, type=? where id=?",
               {WideToUtf8(name), WideToUtf8(number), type, static_cast<long long>(id)});
    return true;
}

void CDlgAddrWnd::AskToDelete(Control* rowElement) {
    auto* list = qobject_cast<List*>(FindControl(QStringLiteral("addr_list")));
    if (!list || !rowElement)
        return;
    list->SelectItem(list->GetItemIndex(rowElement));
    if (ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_addr_del_alert")), QString(),
                       MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    m_rowToDelete = rowElement;
    SetTimer(kDeleteTimerId, kDeleteDelayMs);
}

void CDlgAddrWnd::DeleteConfirmedRow() {
    KillTimer(kDeleteTimerId);
    Control* row = m_rowToDelete;
    m_rowToDelete = nullptr;
    auto* list = qobject_cast<List*>(FindControl(QStringLiteral("addr_list")));
    // A reload in the meantime has taken the row away: nothing to delete.
    if (!list || !row || list->GetItemIndex(row) < 0)
        return;
    if (Control* id = FindChildControl(row, QStringLiteral("la_id")))
        DbExec("delete from addr where id=?",
               {static_cast<long long>(AtoiReading(id->GetText().toStdString().c_str()))});
    list->Remove(row);
}

void CDlgAddrWnd::DialContact(Control* rowLayout) {
    Control* number = FindChildControl(rowLayout, QStringLiteral("la_number"));
    if (!number)
        return;
    if (g_callIds[g_currentLine] != -1)
        return;
    const QString text = number->GetText();
    QString dial = NumberOfRow(text);
    if (!IsInsideContact(text))
        dial.prepend(kOutsideLinePrefix);
    ShowDialNumber(!dial.isEmpty());
    SetControlText("edit_dialnum", dial);
    DialOrAnswer();
    Close();
}

void CDlgAddrWnd::OnTimer(int id) {
    if (id == kDeleteTimerId)
        DeleteConfirmedRow();
}

void CDlgAddrWnd::Notify(const TNotify& msg) {
    const QString& type = msg.sType;
    Control* sender = msg.pSender;
    const QString name = sender ? sender->GetName() : QString();
    if (type == QLatin1String("headerclick")) {
        if (name == QLatin1String("ao_name"))
            LoadContacts(kSortByName, SearchText());
        else if (name == QLatin1String("ao_number"))
            LoadContacts(kSortByNumber, SearchText());
        else if (name == QLatin1String("ao_lastcall"))
            LoadContacts(kSortByLastCall, SearchText());
        return;
    }
    if (type != QLatin1String("click") || !sender || OnCaptionButtonClick(sender))
        return;
    if (name == QLatin1String("addr_add")) {
        StartNewContact();
    } else if (name == QLatin1String("addr_edit")) {
        if (Control* actions = sender->GetParent())
            EditContact(actions->GetParent());
    } else if (name == QLatin1String("addr_apply")) {
        ShowEditPanel(false);
        if (SaveContact())
            LoadContacts(kSortById, SearchText());
    } else if (name == QLatin1String("addr_cancel")) {
        ShowEditPanel(false);
    } else if (name == QLatin1String("addr_search")) {
        LoadContacts(kSortById, SearchText());
    } else if (name == QLatin1String("addr_del")) {
        Control* actions = sender->GetParent();
        Control* rowLayout = actions ? actions->GetParent() : nullptr;
        AskToDelete(rowLayout ? rowLayout->GetParent() : nullptr);
    } else if (name == QLatin1String("redial")) {
        if (Control* actions = sender->GetParent())
            DialContact(actions->GetParent());
    }
}

CDlgAddrWnd* OpenAddrWindow() {
    auto* window = new CDlgAddrWnd;
    if (!window->Create(QStringLiteral("KORVEL QZV T47"), 600, 400))
        return nullptr;
    window->CenterWindow();
    window->show();
    return window;
}
