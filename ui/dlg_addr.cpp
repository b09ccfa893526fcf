/*
 * Runs the address book dialog over the addr table. LoadContacts clears the list, gathers every
 * matching contact through QueryContacts into one shared ContactRows, and gives the list a builder
 * that makes each row only when it comes into view. Header clicks and the search button load again
 * with a new order or the current search text. Row buttons find their row by climbing their
 * parents. The edit panel copies a row's name, number, type and id into its fields, and
 * SaveContact turns them into an insert or an update. A confirmed delete is carried out by a timer
 * shortly after, once the row is found still in the list.
 */
#include "dlg_addr.h"

#include "contact_query.h"
#include "database.h"
#include "lines.h"
#include "list.h"
#include "main_window_controls.h"
#include "markup.h"
#include "message_box.h"
#include "text_helpers.h"

#include <deque>
#include <memory>
#include <string>

namespace {

// A confirmed delete runs 100 ms later from OnTimer, outside the click handling that asked for it.
constexpr int kDeleteTimerId = 1;
constexpr int kDeleteDelayMs = 100;
// Used both as each row's fixed height and as the height AddRows plans for, so rows not yet built
// take the room they will have.
constexpr int kRowHeight = 25;

// A row's number text starts with one of these pictures, and IsInsideContact reads the contact's
// type back from it.
const QString kInsidePicture = QStringLiteral("{i num_in.png}");
const QString kOutsidePicture = QStringLiteral("{i num_out.png}");
// Outside numbers go through the PBX's outside line.
const QString kOutsideLinePrefix = QStringLiteral("*9");

// The number shown behind a row's picture, as it was stored.
QString NumberOfRow(const QString& numberText) {
    // Everything after the picture's closing brace, with each "{{" turned back into "{": "{i
    // num_out.png}12{{3" gives "12{3". Text with no "}" comes back whole, since indexOf gives -1
    // and mid then starts at 0.
    QString number = numberText.mid(numberText.indexOf(QLatin1Char('}')) + 1);
    number.replace(QStringLiteral("{{"), QStringLiteral("{"));
    return number;
}

bool IsInsideContact(const QString& numberText) {
    return numberText.startsWith(kInsidePicture);
}

// A null name leaves the label unnamed, as for the time column, which nothing looks up.
Label* NewLabel(const char* name, int width) {
    auto* label = new Label;
    if (name)
        label->SetName(QString::fromLatin1(name));
    label->SetFixedWidth(width);
    return label;
}

// One contact as its row shows it.
struct Contact {
    int id = 0;
    QString name, phone, time;
    // 1 for an inside number, as SaveContact stores it; any other value shows the outside picture.
    int type = 0;
};

// The contacts of one load and what all their rows share.
struct ContactRows {
    // Held through a shared_ptr that the list's row builder keeps, so the contacts and texts
    // outlive LoadContacts and serve rows built later.
    std::deque<Contact> contacts;
    QString dial, edit, del;
    int nameWidth = 0, numberWidth = 0, timeWidth = 0;
};

Control* BuildContactRow(const ContactRows& look, const Contact& contact) {
    auto* row = new ListContainerElement;
    auto* line = new HorizontalLayout;
    // Each column is as wide as its header, so it stays under it whatever
    // room the list has; texts too long for it end in "…".
    Label* nameLabel = NewLabel("la_name", look.nameWidth);
    Label* numberLabel = NewLabel("la_number", look.numberWidth);
    Label* timeLabel = NewLabel(nullptr, look.timeWidth);
    // Hidden and zero-width, this label carries the contact id that editing and deleting read
    // back.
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
    // The tree is row, then line, then actions, then button: Notify climbs two parents from a
    // button to reach line, where la_name, la_number and la_id sit, and three to reach the row
    // element the list knows.
    row->Add(line);

    row->SetFixedHeight(kRowHeight);
    const struct {
        Button* button;
        const char* name;
        const QString& text;
    } buttons[] = {{dial, "redial", look.dial}, {edit, "addr_edit", look.edit}, {del, "addr_del", look.del}};
    for (const auto& b : buttons) {
        b.button->SetName(QString::fromLatin1(b.name));
        // Row buttons are capped at 30 wide and draw their texts as markup.
        b.button->SetAttribute(QStringLiteral("maxwidth"), QStringLiteral("30"));
        b.button->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
        b.button->SetText(b.text);
    }
    // Only the number label reads markup, so its picture shows, while the phone is escaped to stay
    // plain text.
    numberLabel->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));

    // Names, numbers and times are the user's text, never markup.
    nameLabel->SetPlainText(contact.name);
    nameLabel->SetAttribute(QStringLiteral("align"), QStringLiteral("center"));
    numberLabel->SetText((contact.type == 1 ? kInsidePicture : kOutsidePicture) +
                         EscapeMarkup(contact.phone));
    idLabel->SetPlainText(QString::number(contact.id));
    if (!contact.time.isEmpty())
        timeLabel->SetPlainText(contact.time);
    return row;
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
    // Rows of an earlier load are dropped first, so a reload never adds to them.
    list->RemoveAll();

    // What every row shares, looked up once: the button texts and the widths
    // of the columns the rows line up under.
    auto rows = std::make_shared<ContactRows>();
    rows->dial = UiString(&pm_, QStringLiteral("uistr_addr_redial"));
    rows->edit = UiString(&pm_, QStringLiteral("uistr_addr_edit"));
    rows->del = UiString(&pm_, QStringLiteral("uistr_addr_del"));
    // A header that is missing or has no fixed width gives the fallback: 120 for name and number,
    // 150 for the last call.
    const auto columnWidth = [this](const char* header, int fallback) {
        Control* column = FindControl(QString::fromLatin1(header));
        return column && column->GetFixedWidth() > 0 ? column->GetFixedWidth() : fallback;
    };
    rows->nameWidth = columnWidth("ao_name", 120);
    rows->numberWidth = columnWidth("ao_number", 120);
    rows->timeWidth = columnWidth("ao_lastcall", 150);

    // Contacts are only gathered here; no row is built until the list asks for it.
    QueryContacts(sort, filter, [&rows](const DbRow& row) {
        Contact contact;
        std::string name, phone, time;
        row.ReadInt("id", contact.id);
        row.ReadText("name", name);
        row.ReadText("phone", phone);
        row.ReadInt("type", contact.type);
        row.ReadText("time", time);
        contact.name = QString::fromStdString(name);
        contact.phone = QString::fromStdString(phone);
        contact.time = QString::fromStdString(time);
        rows->contacts.push_back(std::move(contact));
    });
    // Rows are built as they come into view.
    list->AddRows(static_cast<int>(rows->contacts.size()), kRowHeight, [rows](int index) {
        // The builder captured rows by value, so each later call still finds the contacts of this
        // load.
        return BuildContactRow(*rows, rows->contacts[static_cast<size_t>(index)]);
    });
}

void CDlgAddrWnd::ShowEditPanel(bool show) {
    if (Control* panel = FindControl(QStringLiteral("addr_edp")))
        panel->SetOwnVisible(show);
}

void CDlgAddrWnd::SelectContactType(bool inside) {
    auto* insideOption = qobject_cast<Option*>(FindControl(QStringLiteral("addr_in")));
    auto* outsideOption = qobject_cast<Option*>(FindControl(QStringLiteral("addr_out")));
    // The two options are set opposite each other, each only where it is found.
    if (insideOption)
        insideOption->Selected(inside);
    if (outsideOption)
        outsideOption->Selected(!inside);
}

void CDlgAddrWnd::StartNewContact() {
    // Clearing addr_id makes the next save an insert.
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
        // The type comes from the row's picture, as the row keeps no other record of it.
        SelectContactType(IsInsideContact(number->GetText()));
        if (numberField) {
            numberField->SetPlainText(NumberOfRow(number->GetText()));
            numberField->Invalidate();
        }
    }
    // Copying the row's id makes SaveContact update this contact instead of inserting a new one.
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
    // An empty name or number saves nothing and returns false, so Notify does not reload.
    if (name.isEmpty() || number.isEmpty())
        return false;
    auto* outside = qobject_cast<Option*>(FindControl(QStringLiteral("addr_out")));
    // Outside (2) only when addr_out exists and is selected; otherwise inside (1).
    const long long type = (outside && outside->IsSelected()) ? 2 : 1;
    Control* idField = FindControl(QStringLiteral("addr_id"));
    const int id = AtoiReading((idField ? idField->GetText() : QString()).toStdString().c_str());
    // An id below 1 inserts a new contact; any other id updates that row. Name and number are
    // stored as UTF-8.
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
    // The row is selected first, so the question is seen against it.
    list->SelectItem(list->GetItemIndex(rowElement));
    if (ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_addr_del_alert")), QString(),
                       MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    // A second confirmation before the timer fires replaces the row waiting to be deleted.
    m_rowToDelete = rowElement;
    SetTimer(kDeleteTimerId, kDeleteDelayMs);
}

void CDlgAddrWnd::DeleteConfirmedRow() {
    // Killed so the timer deletes once rather than firing every 100 ms.
    KillTimer(kDeleteTimerId);
    Control* row = m_rowToDelete;
    // Cleared before the checks, so a row that is gone is never tried again.
    m_rowToDelete = nullptr;
    auto* list = qobject_cast<List*>(FindControl(QStringLiteral("addr_list")));
    // A reload in the meantime has taken the row away: nothing to delete.
    if (!list || !row || list->GetItemIndex(row) < 0)
        return;
    // The database row goes first, then the list row; a row without an la_id child is still
    // removed from the list.
    if (Control* id = FindChildControl(row, QStringLiteral("la_id")))
        DbExec("delete from addr where id=?",
               {static_cast<long long>(AtoiReading(id->GetText().toStdString().c_str()))});
    list->Remove(row);
}

void CDlgAddrWnd::DialContact(Control* rowLayout) {
    Control* number = FindChildControl(rowLayout, QStringLiteral("la_number"));
    if (!number)
        return;
    // No dialing while the current line already has a call.
    if (g_callIds[g_currentLine] != -1)
        return;
    const QString text = number->GetText();
    QString dial = NumberOfRow(text);
    // Outside contacts go through the outside line: a stored "123" is dialed as "*9123".
    if (!IsInsideContact(text))
        dial.prepend(kOutsideLinePrefix);
    // Fills the main window's dial field, dials, then closes the dialog.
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
    // The list's order is changed only by loading again, and the search text is kept.
    if (type == QLatin1String("headerclick")) {
        if (name == QLatin1String("ao_name"))
            LoadContacts(kSortByName, SearchText());
        else if (name == QLatin1String("ao_number"))
            LoadContacts(kSortByNumber, SearchText());
        else if (name == QLatin1String("ao_lastcall"))
            LoadContacts(kSortByLastCall, SearchText());
        return;
    }
    // Clicks that OnCaptionButtonClick takes are not handled again here.
    if (type != QLatin1String("click") || !sender || OnCaptionButtonClick(sender))
        return;
    if (name == QLatin1String("addr_add")) {
        StartNewContact();
    } else if (name == QLatin1String("addr_edit")) {
        if (Control* actions = sender->GetParent())
            EditContact(actions->GetParent());
    } else if (name == QLatin1String("addr_apply")) {
        // The panel closes even when nothing is saved.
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
        // Delete needs the list's row element, one parent above the line that edit and redial
        // pass.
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
    // Centred before it is shown, so it first appears in place.
    window->CenterWindow();
    window->show();
    return window;
}
