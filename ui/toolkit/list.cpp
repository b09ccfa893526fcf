// The list itself: its rows in order, adding and removing them, the selection
// and the item attributes it passes on to its rows.
#include "list.h"

#include "attributes.h"
#include "scroll_bar.h"

#include <QCoreApplication>
#include <QScrollArea>

// The built-in header is empty and hidden until the layout supplies one; both bars start off, and
// only the vscrollbar and hscrollbar attributes turn them on.
List::List(QWidget* parent)
    : Control(parent), header_(new ListHeader), scroll_(new QScrollArea(this)), body_(new QWidget),
      headerClip_(new QWidget(this)) {
    header_->setParent(headerClip_);
    header_->Attach(this, nullptr);
    header_->QWidget::hide();
    headerClip_->hide();
    scroll_->setFrameShape(QFrame::NoFrame);
    UseSkinScrollBars(scroll_);
    scroll_->setWidget(body_);
    // The scroll area does not resize the body to fit its viewport.
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    // A scroll area sizes its viewport late (not before it is shown): the rows
    // follow the viewport's width whenever it changes.
    scroll_->viewport()->installEventFilter(this);
    // Horizontal scrolling moves the header along with the rows; vertical scrolling builds the
    // rows that come into view.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceHeader(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { BuildRowsInView(); });
}

List::~List() {
    // Rows die with the body widget; drop them from the window's records first.
    for (const Slot& slot : rows_)
        if (slot.row)
            slot.row->Attach(nullptr, nullptr);
    header_->Attach(nullptr, nullptr);
    rows_.clear();
}

// The bars take the pictures of their window's Default entries.
void List::OnManagerChanged(PaintManager*) {
    const PaintManager* manager = GetManager();
    // The vertical bar takes the VScrollBar entry and the horizontal one the HScrollBar entry;
    // without a manager both get empty pictures.
    for (const auto& [bar, element] : {std::pair{scroll_->verticalScrollBar(), "VScrollBar"},
                                       std::pair{scroll_->horizontalScrollBar(), "HScrollBar"}})
        static_cast<SkinScrollBar*>(bar)->SetPictures(
            manager ? manager->GetDefaultAttributes(QLatin1String(element)) : QString());
    // The bars' thickness may have changed.
    QCoreApplication::postEvent(scroll_, new QEvent(QEvent::LayoutRequest));
}

void List::SetAttribute(const QString& name, const QString& value) {
    // Any header value except hidden or false shows the header. Every name handled here triggers a
    // relayout; names passed on to Control do not.
    if (name == "header")
        header_->SetOwnVisible(value != "hidden" && value != "false");
    else if (name == "inset")
        inset_ = ParseMargins(value);
    else if (name == "vscrollbar")
        scroll_->setVerticalScrollBarPolicy(ParseBool(value) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    else if (name == "hscrollbar")
        scroll_->setHorizontalScrollBarPolicy(ParseBool(value) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
    else if (!itemStyle_.SetAttribute(name, value)) {
        Control::SetAttribute(name, value);
        return;
    }
    Relayout();
}

Control* List::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Building a row on demand changes what the list holds, not what it shows.
    return const_cast<List*>(this)->RowAt(index);
}

std::vector<Control*> List::AllChildren() const {
    std::vector<Control*> out{header_};
    for (const Slot& slot : rows_)
        if (slot.row)
            out.push_back(slot.row);
    return out;
}

int List::GetItemIndex(Control* row) const {
    // Returns -1 for null, for a control that is not a list item, and for a row of another list.
    const ListItem* item = row ? AsListItem(row) : nullptr;
    return item && item->list_ == this ? item->index_ : -1;
}

bool List::Add(Control* row) {
    return AddAt(row, GetCount());
}

void List::Renumber(int first) {
    // Slots without a built row are skipped.
    for (int i = first; i < GetCount(); ++i)
        if (Control* row = rows_[static_cast<size_t>(i)].row)
            AsListItem(row)->index_ = i;
}

// Makes row the list's row at index.
void List::Join(Control* row, int index) {
    // The selection state comes from current_, so a row inserted at the selected index starts
    // unselected, because AddAt has already moved current_ past it.
    ListItem* item = AsListItem(row);
    row->setParent(body_);
    item->list_ = this;
    item->index_ = index;
    item->selected_ = index == current_;
    row->Attach(this, GetManager());
    // Item styles only turn markup, font and text colour on; containers keep their own font and
    // colour.
    if (itemStyle_.showHtml)
        if (auto* label = qobject_cast<ListLabelElement*>(row))
            label->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
    if (itemStyle_.font >= 0 && !qobject_cast<Container*>(row))
        row->SetAttribute(QStringLiteral("font"), QString::number(itemStyle_.font));
    if (itemStyle_.textColor.isValid() && !qobject_cast<Container*>(row))
        row->textColor_ = itemStyle_.textColor;
    row->QWidget::setVisible(row->IsOwnVisible());
}

bool List::AddAt(Control* row, int index) {
    // A header is never stored as a row. It replaces the current header whatever the index, and
    // the old header is deleted later.
    if (auto* header = qobject_cast<ListHeader*>(row)) {
        // A header from the layout replaces the built-in empty one.
        header->setParent(headerClip_);
        header->Attach(this, GetManager());
        header->QWidget::setVisible(header->IsOwnVisible());
        header_->Attach(nullptr, nullptr);
        header_->deleteLater();
        header_ = header;
        Relayout();
        return true;
    }
    // index may equal the count, which appends; a null row, or one that is not a list item, fails.
    ListItem* item = row ? AsListItem(row) : nullptr;
    // A row belongs to one list (or combo box) at a time.
    if (!item || item->list_ || row->GetParent() || index < 0 || index > GetCount())
        return false;
    // The selection moves with its row: with current 2, inserting at 1 or 2 makes it 3, while
    // inserting at 3 leaves it at 2.
    if (current_ >= index)
        ++current_;
    rows_.insert(rows_.begin() + index, Slot{row});
    Renumber(index + 1);
    Join(row, index);
    LayoutRowsFrom(index);
    return true;
}

void List::Detach(Control* row) {
    if (ListItem* item = AsListItem(row)) {
        item->list_ = nullptr;
        item->selected_ = false;
        item->index_ = -1;
    }
    // The row leaves the window's records at once but is deleted only after control returns to the
    // event loop.
    row->Attach(nullptr, nullptr);
    row->hide();
    row->deleteLater();
}

bool List::Remove(Control* row) {
    return RemoveAt(GetItemIndex(row));
}

bool List::RemoveAt(int index) {
    // A foreign row passed to Remove arrives here as -1 and returns false.
    if (index < 0 || index >= GetCount())
        return false;
    Control* row = rows_[static_cast<size_t>(index)].row;
    rows_.erase(rows_.begin() + index);
    Renumber(index);
    // Removing the selected row clears the selection without a notification; with current 4,
    // removing row 1 makes it 3.
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    if (row)
        Detach(row);
    LayoutRowsFrom(index);
    return true;
}

void List::RemoveAll() {
    // The selection is cleared silently here as well.
    for (const Slot& slot : rows_)
        if (slot.row)
            Detach(slot.row);
    rows_.clear();
    current_ = -1;
    LayoutRows();
}

bool List::SelectItem(int index, bool notify) {
    // -1 clears the selection without notifying, because notification happens only for a real
    // index.
    if (index < -1 || index >= GetCount())
        return false;
    if (index == current_)
        return true;
    const int previous = current_;
    current_ = index;
    if (previous >= 0)
        if (Control* row = rows_[static_cast<size_t>(previous)].row) {
            AsListItem(row)->selected_ = false;
            row->update();
        }
    if (index >= 0) {
        // RowAt builds the row if needed so that it can be marked and scrolled into view.
        Control* row = RowAt(index);
        AsListItem(row)->selected_ = true;
        row->update();
        scroll_->ensureWidgetVisible(row, 0, 0);
        if (notify && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("itemselect"), index, previous);
    }
    return true;
}
