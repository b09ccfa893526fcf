/*
 * Builds and drives the call history window: LoadHistory asks QueryHistory for one category's
 * rows, copies them into HistoryEntry values held in a shared deque, and gives the list a factory
 * that builds each row with BuildRow when it is needed. At most one row is expanded at a time;
 * m_expandedRow tracks it, and ExpandHistoryItem switches rows on item clicks. Row buttons find
 * the row's number label through their parents to redial. A delete uses the list's current
 * selection and the id kept in the delete button's user data, after a confirmation and a short
 * timer. Clearing deletes the selected category's records with the same type and answered
 * conditions the query uses.
 */
#include "dlg_his.h"

#include "database.h"
#include "history_query.h"
#include "lines.h"
#include "list.h"
#include "message_box.h"
#include "text_helpers.h"

#include <deque>
#include <memory>
#include <string>

namespace {

// One-shot timer of a confirmed delete; the delete runs when it fires, after
// the click that asked for it has been handled.
constexpr int kDeleteTimerId = 1;
// In milliseconds. Notify starts this timer only after the delete question is answered Yes, and
// DeleteSelectedRow kills it, so it fires once.
constexpr int kDeleteDelayMs = 100;

// Row heights in pixels. LoadHistory gives every row the collapsed height up front, and
// ExpandHistoryItem switches one row between these two.
constexpr int kCollapsedHeight = 25;
constexpr int kExpandedHeight = 45;

// Values of the history table's type column, the same ones QueryHistory and ClearHistory filter
// on.
constexpr int kTypeOutgoing = 1;
constexpr int kTypeIncoming = 2;
// Values of the answered column. StatePicture maps each one to a picture, and only
// kAnsweredConnected gets a duration.
constexpr int kAnsweredConnected = 1;
constexpr int kAnsweredRinging = 2;
constexpr int kAnsweredEarlyMedia = 3;

// One call from a history row joined with the address book; seconds holds the length column.
struct HistoryEntry {
    int id = 0;
    int type = 0;
    int answered = 0;
    int seconds = 0; // connected
    std::string number;
    std::string time;
    std::string name;
};

HistoryEntry ReadEntry(const DbRow& row) {
    HistoryEntry entry;
    row.ReadText("number", entry.number);
    row.ReadText("name", entry.name);
    row.ReadInt("type", entry.type);
    row.ReadInt("id", entry.id);
    row.ReadInt("answered", entry.answered);
    row.ReadText("time", entry.time);
    row.ReadInt("length", entry.seconds);
    return entry;
}

// Collapsed rows use the 16-pixel in.png or out.png, and the expanded row uses the 32-pixel
// callin.png or callout.png. ExpandHistoryItem reads the direction back from the file name, so the
// incoming names must contain "in" and the outgoing ones must not.
QString DirectionPicture(bool incoming, bool expanded) {
    if (expanded)
        return incoming ? QStringLiteral("file='callin.png' dest='0,0,32,32'")
                        : QStringLiteral("file='callout.png' dest='0,0,32,32'");
    return incoming ? QStringLiteral("file='in.png' dest='0,0,16,16'")
                    : QStringLiteral("file='out.png' dest='0,0,16,16'");
}

QString StatePicture(const HistoryEntry& entry) {
    const char* file = "call_missed.png";
    // Connected always shows as answered. Otherwise any call that is not outgoing, and an outgoing
    // call still ringing, shows as missed. An outgoing call that reached early media shows the
    // tone picture, and any other outgoing state, such as answered 0, shows as failed.
    if (entry.answered == kAnsweredConnected)
        file = "call_answered.png";
    else if (entry.type != kTypeOutgoing || entry.answered == kAnsweredRinging)
        file = "call_missed.png";
    else if (entry.answered == kAnsweredEarlyMedia)
        file = "call_tone.png";
    else
        file = "call_failed.png";
    // The picture sits at x 160 to 176 of the number label, which BuildRow caps at maxwidth 176.
    return QStringLiteral("file='%1' dest='160,0,176,16'").arg(QLatin1String(file));
}

// The name is set only when one is given, so FindChildControl can find the control by it;
// attributes are applied after the control is added to parent.
template <typename T> T* AddChild(Container* parent, const char* name, const char* attributes) {
    auto* control = new T;
    if (name)
        control->SetName(QString::fromLatin1(name));
    parent->Add(control);
    control->ApplyAttributeList(QString::fromLatin1(attributes));
    return control;
}

// The common look of the three row buttons: 42 by 18 pixels, with normal, hot and pushed bitmaps.
Button* AddActionButton(Container* parent, const char* name, const QString& text) {
    auto* button = AddChild<Button>(parent, name,
                                    "width=\"42\" height=\"18\" normalimage=\"button_normal.bmp\" "
                                    "hotimage=\"button_hot.bmp\" pushedimage=\"button_down.bmp\"");
    button->SetText(text);
    return button;
}

// One list row: direction picture and contact name, number with the call-state
// picture above the (hidden) time, duration above the (hidden) buttons.
Control* BuildRow(const HistoryEntry& entry) {
    // A height of 25 equals kCollapsedHeight, so a newly built row starts collapsed.
    auto* row = new ListContainerElement;
    row->ApplyAttributeList(QStringLiteral("height=\"25\""));
    auto* body = AddChild<HorizontalLayout>(row, nullptr, "childpadding=\"10\" inset=\"3,5,3,5\"");
    auto* icon = AddChild<Label>(body, "call_ico", "textpadding=\"37\" width=\"120\"");
    auto* left = AddChild<VerticalLayout>(body, nullptr, "");
    // The call-state picture sits at x 160 of the number's label: the text
    // stops short of it.
    auto* number = AddChild<Label>(left, "call_num",
                                   "textcolor=\"#FF000000\" maxwidth=\"176\" textpadding=\"0,0,20,0\"");
    auto* time = AddChild<Label>(left, "call_time", "visible=\"false\" textcolor=\"#FF333333\"");
    auto* right = AddChild<VerticalLayout>(body, nullptr, "width=\"150\"");
    auto* duration = AddChild<Label>(right, "call_dur", "textcolor=\"#FF333333\"");
    // Redial climbs from a button to actions, then right, then body, where it finds call_num, so
    // this nesting must stay as it is.
    auto* actions = AddChild<HorizontalLayout>(right, "call_his_act", "childpadding=\"2\" visible=\"false\"");
    AddActionButton(actions, "btn_redial", QString::fromUtf8("重拨"));
    AddActionButton(actions, "btn_extdial", QString::fromUtf8("外呼"));
    Button* del = AddActionButton(actions, "btn_del", QString::fromUtf8("删除"));
    // The record id is kept as text in the delete button's user data; DeleteSelectedRow parses it
    // back to choose the history record to delete.
    del->SetUserData(QString::number(entry.id));

    // Numbers, names and times are shown as they are, never read as markup.
    number->SetPlainText(QString::fromStdString(entry.number));
    // A contact name fills the direction label after its 37-pixel text padding, which clears even
    // the 32-pixel expanded picture. Without a name the label shows only its picture.
    if (!entry.name.empty())
        icon->SetPlainText(QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    time->SetPlainText(QString::fromStdString(entry.time));
    if (entry.answered == kAnsweredConnected)
        duration->SetPlainText(QString::fromStdString(FormatDuration(entry.seconds)));

    // Rows of any other type get neither the direction picture nor the state picture.
    if (entry.type == kTypeOutgoing || entry.type == kTypeIncoming) {
        icon->SetBkImage(DirectionPicture(entry.type == kTypeIncoming, false));
        number->SetBkImage(StatePicture(entry));
    }
    return row;
}

// While the main window's paint manager is not published, every lookup yields null and callers
// skip their step.
Control* MainWindowControl(const char* name) {
    return g_mainPaintManager ? g_mainPaintManager->FindControl(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// A null row, which m_expandedRow can be, changes nothing.
void ExpandHistoryItem(Control* row, bool expand) {
    if (!row)
        return;
    row->SetFixedHeight(expand ? kExpandedHeight : kCollapsedHeight);
    if (Control* actions = FindChildControl(row, QStringLiteral("call_his_act")))
        actions->SetOwnVisible(expand);
    if (Control* time = FindChildControl(row, QStringLiteral("call_time")))
        time->SetOwnVisible(expand);
    if (Control* icon = FindChildControl(row, QStringLiteral("call_ico"))) {
        // The collapsed picture tells the direction: "in.png" or "out.png".
        const bool incoming = icon->GetBkImage().contains(QLatin1String("in"));
        icon->SetBkImage(DirectionPicture(incoming, expand));
    }
}

// Each call creates a new, unowned 600 by 400 window, so several can be open at once.
void OpenHistoryWindow() {
    auto* window = new CDlgHisWnd;
    if (!window->Create(QStringLiteral("KORVEL QZV T47"), 600, 400))
        return;
    window->CenterWindow();
    window->show();
}

// Yields null when his_list is absent or is not a List; every caller checks for that.
List* CDlgHisWnd::HistoryList() const {
    return qobject_cast<List*>(FindControl(QStringLiteral("his_list")));
}

void CDlgHisWnd::InitWindow() {
    // Its "selectchanged" loads the all category.
    if (auto* all = qobject_cast<Option*>(FindControl(QStringLiteral("his_type_all"))))
        all->Selected(true);
}

void CDlgHisWnd::LoadHistory(Category category) {
    // Cleared before the list check, so a missing list still leaves no expanded row to collapse
    // later.
    m_expandedRow = nullptr;
    List* list = HistoryList();
    if (!list)
        return;
    list->RemoveAll();

    // Rows are built as they come into view; the list keeps what they show.
    auto entries = std::make_shared<std::deque<HistoryEntry>>();
    // This callback holds the deque by reference only while QueryHistory runs. The row factory
    // below captures the shared_ptr by value, which keeps the entries alive as long as the list
    // keeps the factory.
    QueryHistory(category, [&entries](const DbRow& row) { entries->push_back(ReadEntry(row)); });
    const int count = static_cast<int>(entries->size());
    list->AddRows(count, kCollapsedHeight,
                  [entries](int index) { return BuildRow((*entries)[static_cast<size_t>(index)]); });

    // The newest row starts selected and expanded.
    list->SelectItem(0);
    m_expandedRow = list->GetItemAt(0);
    ExpandHistoryItem(m_expandedRow, true);
    ShowCount(count);
}

void CDlgHisWnd::ShowCount(int count) {
    Control* label = FindControl(QStringLiteral("his_count"));
    if (!label)
        return;
    // The count is filled into the uistr_his_cnt_pre pattern from this window's own strings.
    label->SetText(FormatUiPattern(UiString(&pm_, QStringLiteral("uistr_his_cnt_pre")), count));
    label->Invalidate();
}

void CDlgHisWnd::ClearHistory() {
    if (ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_his_clear")), QString(), MsgButtons::YesNo,
                       MsgIcon::Question) != MsgResult::Yes)
        return;
    // The category is read from the option that is selected now. If no option is selected, a Yes
    // still deletes nothing and leaves the list as it is.
    const auto selected = [this](const char* name) {
        auto* option = qobject_cast<Option*>(FindControl(QString::fromLatin1(name)));
        return option && option->IsSelected();
    };
    if (selected("his_type_all"))
        DbExec("delete from history");
    else if (selected("his_type_dialed"))
        DbExec("delete from history where type=?", {kTypeOutgoing});
    else if (selected("his_type_answered"))
        DbExec("delete from history where type=? and answered=?", {kTypeIncoming, kAnsweredConnected});
    else if (selected("his_type_missed"))
        DbExec("delete from history where type=? and answered!=?", {kTypeIncoming, kAnsweredConnected});
    else
        return;
    // Every row shown belonged to the cleared category.
    if (List* list = HistoryList())
        list->RemoveAll();
    // Cleared after RemoveAll. The count is 0 because the category shown was the one emptied.
    m_expandedRow = nullptr;
    ShowCount(0);
}

void CDlgHisWnd::Redial(Control* button, bool outsideLine) {
    Control* actions = button->GetParent();
    Control* column = actions ? actions->GetParent() : nullptr;
    Control* body = column ? column->GetParent() : nullptr;
    Control* number = FindChildControl(body, QStringLiteral("call_num"));
    if (!number)
        return;
    // Does nothing while the current line holds a call; -1 marks an idle line, the value the main
    // window sets every id to at start.
    if (g_callIds[g_currentLine] != -1)
        return;

    QString dial = number->GetText();
    // For an outside line, *9 is added unless the number starts with * or #. For example, 5551234
    // becomes *95551234, while *123 is dialled as it is.
    if (outsideLine && !dial.startsWith(QLatin1Char('*')) && !dial.startsWith(QLatin1Char('#')))
        dial.prepend(QStringLiteral("*9"));
    // The recent list is hidden and the number is put into the main window's dial display before
    // DialOrAnswer runs; this window then closes.
    if (Control* recent = MainWindowControl("last_callhis_list"))
        recent->SetOwnVisible(false);
    if (Control* display = MainWindowControl("edit_dialnum")) {
        display->SetOwnVisible(true);
        display->SetPlainText(dial);
        display->Invalidate();
    }
    DialOrAnswer();
    Close();
}

void CDlgHisWnd::DeleteSelectedRow() {
    // Runs from the delete timer and kills it first, so the delete happens once per confirmation.
    m_expandedRow = nullptr;
    KillTimer(kDeleteTimerId);
    List* list = HistoryList();
    if (!list)
        return;
    const int selected = list->GetCurSel();
    if (Control* row = list->GetItemAt(selected)) {
        if (Control* del = FindChildControl(row, QStringLiteral("btn_del"))) {
            const long long id = AtoiReading(del->GetUserData().toLatin1().constData());
            DbExec("delete from history where id=?", {id});
        }
        // The row is removed from the list even when it has no delete button, and the count shown
        // is then read back from the list.
        list->RemoveAt(selected);
    }
    ShowCount(list->GetCount());
}

void CDlgHisWnd::OnTimer(int id) {
    if (id == kDeleteTimerId)
        DeleteSelectedRow();
}

void CDlgHisWnd::Notify(const TNotify& msg) {
    Control* sender = msg.pSender;
    const QString& type = msg.sType;
    // InitWindow does the setup, so windowinit needs nothing more here.
    if (type == QLatin1String("windowinit"))
        return;
    if (type == QLatin1String("itemclick") || type == QLatin1String("itemactivate")) {
        auto* row = qobject_cast<ListContainerElement*>(sender);
        // Only rows of this window's history list expand; item clicks from any other list are
        // ignored.
        if (!row || row->GetOwnerList() != HistoryList())
            return;
        // The previously expanded row collapses first, so only one row shows its buttons. QPointer
        // leaves m_expandedRow null if that row was destroyed.
        if (m_expandedRow)
            ExpandHistoryItem(m_expandedRow, false);
        ExpandHistoryItem(row, true);
        m_expandedRow = row;
        return;
    }
    if (!sender)
        return;
    const QString name = sender->GetName();
    // Each category option reloads the list with its own category; other selectchanged senders are
    // ignored.
    if (type == QLatin1String("selectchanged")) {
        if (name == QLatin1String("his_type_all"))
            LoadHistory(Category::All);
        else if (name == QLatin1String("his_type_dialed"))
            LoadHistory(Category::Dialed);
        else if (name == QLatin1String("his_type_missed"))
            LoadHistory(Category::Missed);
        else if (name == QLatin1String("his_type_answered"))
            LoadHistory(Category::Answered);
        return;
    }
    // Only clicks go on from here, and only those that OnCaptionButtonClick does not report as
    // handled.
    if (type != QLatin1String("click") || OnCaptionButtonClick(sender))
        return;
    if (name == QLatin1String("his_clear"))
        ClearHistory();
    else if (name == QLatin1String("btn_redial"))
        Redial(sender, false);
    else if (name == QLatin1String("btn_del")) {
        // On No nothing happens; on Yes the deletion is left to OnTimer.
        if (ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_call_his_del")), QString(),
                           MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
            SetTimer(kDeleteTimerId, kDeleteDelayMs);
    } else if (name == QLatin1String("btn_extdial"))
        Redial(sender, true);
}
