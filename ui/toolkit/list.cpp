#include "list.h"

#include "attributes.h"
#include "skin_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr int kDefaultRowHeight = 22;
constexpr int kDefaultHeaderHeight = 24;
} // namespace

ListItem* AsListItem(Control* control) {
    if (auto* row = qobject_cast<ListContainerElement*>(control))
        return row;
    if (auto* row = qobject_cast<ListLabelElement*>(control))
        return row;
    return nullptr;
}

// ---- ListItem ----

void ListItem::ItemPressed(Control* self) {
    if (!list_ || !self->IsEnabled())
        return;
    List* list = list_;
    if (PaintManager* pm = self->GetManager())
        pm->SendNotify(self, QStringLiteral("itemclick"));
    // The handler may have removed the row.
    const int index = list->GetItemIndex(self);
    if (index >= 0)
        list->SelectItem(index);
}

void ListItem::ItemActivated(Control* self) {
    if (list_ && self->IsEnabled())
        if (PaintManager* pm = self->GetManager())
            pm->SendNotify(self, QStringLiteral("itemactivate"));
}

bool ListItem::RowEvent(Control* self, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            self->setFocus(Qt::MouseFocusReason);
            ItemPressed(self);
        }
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            ItemActivated(self);
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        ItemActivated(self);
        return true;
    }
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide: // hidden, the row is no longer under the pointer
        hot_ = event->type() == QEvent::Enter;
        self->update();
        return false;
    default:
        return false;
    }
}

void ListItem::PaintItemBackground(Control* self, QPainter& painter) {
    if (!list_)
        return;
    const QColor color = list_->ItemBkColor(selected_, hot_);
    if (color.isValid() && color.alpha() > 0)
        painter.fillRect(self->rect(), color);
}

// ---- ListLabelElement ----

void ListLabelElement::AssignText(const QString& text, bool plain) {
    Label::AssignText(text, plain);
    if (auto* combo = qobject_cast<Combo*>(GetParent()))
        combo->SyncItem(this);
}

void ListLabelElement::PaintBkColor(QPainter& painter) {
    Label::PaintBkColor(painter);
    PaintItemBackground(this, painter);
}

// ---- ListContainerElement ----

void ListContainerElement::PaintBkColor(QPainter& painter) {
    Container::PaintBkColor(painter);
    PaintItemBackground(this, painter);
}

// ---- ListHeaderItem ----

void ListHeaderItem::Activate() {
    if (GetManager())
        GetManager()->SendNotify(this, QStringLiteral("headerclick"));
}

void ListHeaderItem::SetAttribute(const QString& name, const QString& value) {
    if (name == "sepimage")
        sepImage_ = value;
    else
        Button::SetAttribute(name, value);
}

void ListHeaderItem::PaintBorder(QPainter& painter) {
    Button::PaintBorder(painter);
    if (!sepImage_.isEmpty())
        DrawSkinImage(painter, QRect(width() - 2, 0, 2, height()), sepImage_);
}

// ---- List ----

List::List(QWidget* parent)
    : Control(parent), header_(new ListHeader), scroll_(new QScrollArea(this)), body_(new QWidget),
      headerClip_(new QWidget(this)) {
    header_->setParent(headerClip_);
    header_->Attach(this, nullptr);
    header_->QWidget::hide();
    headerClip_->hide();
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(body_);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    // A scroll area sizes its viewport late (not before it is shown): the rows
    // follow the viewport's width whenever it changes.
    scroll_->viewport()->installEventFilter(this);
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
#ifdef __GLIBC__
    // A long list leaves many small blocks behind in malloc's heap; without
    // this the process would keep the size of the largest list it ever held.
    malloc_trim(0);
#endif
}

void List::SetAttribute(const QString& name, const QString& value) {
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
    else if (name == "itembkcolor")
        itemBk_ = ParseColor(value);
    else if (name == "itemselectedbkcolor")
        itemSelectedBk_ = ParseColor(value);
    else if (name == "itemhotbkcolor")
        itemHotBk_ = ParseColor(value);
    else if (name == "itemtextcolor")
        itemTextColor_ = ParseColor(value);
    else if (name == "itemshowhtml")
        itemShowHtml_ = ParseBool(value);
    else if (name == "itemfont")
        itemFont_ = ParseInt(value, -1);
    else {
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
    const ListItem* item = row ? AsListItem(row) : nullptr;
    return item && item->list_ == this ? item->index_ : -1;
}

bool List::Add(Control* row) {
    return AddAt(row, GetCount());
}

void List::Renumber(int first) {
    for (int i = first; i < GetCount(); ++i)
        if (Control* row = rows_[static_cast<size_t>(i)].row)
            AsListItem(row)->index_ = i;
}

int List::SlotHeight(const Slot& slot) const {
    if (!slot.row)
        return slot.height;
    if (!slot.row->IsOwnVisible())
        return 0;
    return slot.row->GetFixedHeight() > 0 ? slot.row->GetFixedHeight() : kDefaultRowHeight;
}

// Makes row the list's row at index.
void List::Join(Control* row, int index) {
    ListItem* item = AsListItem(row);
    row->setParent(body_);
    item->list_ = this;
    item->index_ = index;
    item->selected_ = index == current_;
    row->Attach(this, GetManager());
    if (itemShowHtml_)
        if (auto* label = qobject_cast<ListLabelElement*>(row))
            label->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
    if (itemFont_ >= 0 && !qobject_cast<Container*>(row))
        row->SetAttribute(QStringLiteral("font"), QString::number(itemFont_));
    if (itemTextColor_.isValid() && !qobject_cast<Container*>(row))
        row->textColor_ = itemTextColor_;
    row->QWidget::setVisible(row->IsOwnVisible());
}

bool List::AddAt(Control* row, int index) {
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
    ListItem* item = row ? AsListItem(row) : nullptr;
    // A row belongs to one list (or combo box) at a time.
    if (!item || item->list_ || row->GetParent() || index < 0 || index > GetCount())
        return false;
    if (current_ >= index)
        ++current_;
    rows_.insert(rows_.begin() + index, Slot{row});
    Renumber(index + 1);
    Join(row, index);
    LayoutRowsFrom(index);
    return true;
}

void List::AddRows(int count, int height, RowBuilder build) {
    if (count <= 0 || !build)
        return;
    const int first = GetCount();
    const auto shared = std::make_shared<const RowBuilder>(std::move(build));
    rows_.reserve(rows_.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows_.push_back(Slot{nullptr, qMax(0, height), shared, i});
    LayoutRowsFrom(first);
}

Control* List::RowAt(int index) {
    Slot& slot = rows_[static_cast<size_t>(index)];
    if (slot.row || !slot.build)
        return slot.row;
    const std::shared_ptr<const RowBuilder> build = std::move(slot.build);
    const int height = slot.height;
    // The builder makes a row; it does not touch the list.
    Control* row = (*build)(slot.source);
    const ListItem* item = row ? AsListItem(row) : nullptr;
    if (!item || item->list_ || row->GetParent()) {
        // Not a row the list can take: an empty row keeps the place.
        if (row && !row->GetParent() && !item)
            delete row;
        row = new ListContainerElement;
        row->SetFixedHeight(height);
    }
    rows_[static_cast<size_t>(index)].row = row;
    Join(row, index);
    if (SlotHeight(rows_[static_cast<size_t>(index)]) != height)
        LayoutRowsFrom(index);
    else if (row->IsOwnVisible())
        PlaceRow(row, QRect(0, tops_[static_cast<size_t>(index)], rowWidth_, height));
    return row;
}

void List::Detach(Control* row) {
    if (ListItem* item = AsListItem(row)) {
        item->list_ = nullptr;
        item->selected_ = false;
        item->index_ = -1;
    }
    row->Attach(nullptr, nullptr);
    row->hide();
    row->deleteLater();
}

bool List::Remove(Control* row) {
    return RemoveAt(GetItemIndex(row));
}

bool List::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    Control* row = rows_[static_cast<size_t>(index)].row;
    rows_.erase(rows_.begin() + index);
    Renumber(index);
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
    for (const Slot& slot : rows_)
        if (slot.row)
            Detach(slot.row);
    rows_.clear();
    current_ = -1;
    LayoutRows();
}

bool List::SelectItem(int index, bool notify) {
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
        Control* row = RowAt(index);
        AsListItem(row)->selected_ = true;
        row->update();
        scroll_->ensureWidgetVisible(row, 0, 0);
        if (notify && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("itemselect"), index, previous);
    }
    return true;
}

QColor List::ItemBkColor(bool selected, bool hot) const {
    if (selected && itemSelectedBk_.isValid())
        return itemSelectedBk_;
    if (hot && itemHotBk_.isValid())
        return itemHotBk_;
    return itemBk_;
}

void List::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    Relayout();
}

void List::Relayout() {
    QRect area = rect().marginsRemoved(inset_);
    headerClip_->setVisible(header_->IsOwnVisible());
    if (header_->IsOwnVisible()) {
        const int h = header_->GetFixedHeight() > 0 ? header_->GetFixedHeight() : kDefaultHeaderHeight;
        headerClip_->setGeometry(area.left(), area.top(), area.width(), h);
        area.setTop(area.top() + h);
    }
    scroll_->setGeometry(area);
    LayoutRows();
}

void List::ChildLayoutChanged(Control* child) {
    const int index = GetItemIndex(child);
    if (index >= 0)
        LayoutRowsFrom(index);
    else
        Relayout();
}

bool List::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        LayoutRows();
    return Control::eventFilter(watched, event);
}

int List::HeaderNeededWidth() const {
    if (!header_->IsOwnVisible())
        return 0;
    // Columns of a fixed (or minimum) width need their room; the others take
    // what is left.
    int width = 0, columns = 0;
    for (int i = 0; i < header_->GetCount(); ++i) {
        Control* column = header_->GetItemAt(i);
        if (!column->IsOwnVisible() || column->IsFloat())
            continue;
        const int own = column->GetFixedWidth() > 0 ? column->GetFixedWidth() : column->GetMinWidth();
        width += own + column->GetPadding().left() + column->GetPadding().right();
        ++columns;
    }
    const QMargins inset = header_->GetInset();
    return width + inset.left() + inset.right() + header_->GetChildPadding() * qMax(0, columns - 1);
}

int List::ContentWidth() const {
    const int viewport = scroll_->viewport()->width();
    const int width = viewport > 0 ? viewport : rect().marginsRemoved(inset_).width();
    return qMax(width, HeaderNeededWidth());
}

void List::PlaceHeader() {
    if (!header_->IsOwnVisible())
        return;
    const int x = -scroll_->horizontalScrollBar()->value();
    const QRect place(x, 0, qMax(rowWidth_, headerClip_->width()), headerClip_->height());
    if (header_->geometry() != place) {
        header_->setGeometry(place);
        header_->Relayout();
    }
}

void List::PlaceRow(Control* row, const QRect& place) {
    const QRect before = row->geometry();
    if (before == place)
        return;
    row->setGeometry(place);
    // A shown row hears of its new size at once; a row not shown yet only
    // when it is, so its controls are placed here.
    if (before.size() != place.size() && !row->isVisible())
        row->Relayout();
}

void List::LayoutRowsFrom(int first) {
    const int width = ContentWidth();
    if (width != rowWidth_) {
        // Every row changes its width.
        rowWidth_ = width;
        first = 0;
    }
    PlaceHeader();
    // The rows before first are where they were: first starts at their end.
    tops_.resize(rows_.size() + 1);
    int y = first > 0 ? tops_[static_cast<size_t>(first)] : 0;
    for (int i = first; i < GetCount(); ++i) {
        const Slot& slot = rows_[static_cast<size_t>(i)];
        tops_[static_cast<size_t>(i)] = y;
        const int h = SlotHeight(slot);
        if (Control* row = slot.row; row && row->IsOwnVisible())
            PlaceRow(row, QRect(0, y, width, h));
        y += h;
    }
    tops_.back() = y;
    body_->resize(width, y);
    BuildRowsInView();
}

void List::BuildRowsInView() {
    // Building a row lays the rows out again, which comes back here.
    if (buildingInView_)
        return;
    buildingInView_ = true;
    const int top = scroll_->verticalScrollBar()->value();
    // Before the list is shown its viewport has no size yet: the area it will
    // get stands in for it.
    const int bottom = top + qMax(scroll_->viewport()->height(), scroll_->height());
    const auto firstBelow = std::upper_bound(tops_.begin() + 1, tops_.end(), top);
    for (int i = static_cast<int>(firstBelow - tops_.begin()) - 1;
         i < GetCount() && tops_[static_cast<size_t>(i)] < bottom; ++i)
        RowAt(i);
    buildingInView_ = false;
}
