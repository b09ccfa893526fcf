#include "list.h"

#include "attributes.h"
#include "skin_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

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
    : Control(parent), header_(new ListHeader(this)), scroll_(new QScrollArea(this)), body_(new QWidget) {
    header_->Attach(this, nullptr);
    header_->QWidget::hide();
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
}

List::~List() {
    // Rows die with the body widget; drop them from the window's records first.
    for (Control* row : rows_)
        row->Attach(nullptr, nullptr);
    header_->Attach(nullptr, nullptr);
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
    return rows_[static_cast<size_t>(index)];
}

std::vector<Control*> List::AllChildren() const {
    std::vector<Control*> out{header_};
    out.insert(out.end(), rows_.begin(), rows_.end());
    return out;
}

int List::GetItemIndex(Control* row) const {
    auto it = std::find(rows_.begin(), rows_.end(), row);
    return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

bool List::Add(Control* row) {
    return AddAt(row, GetCount());
}

bool List::AddAt(Control* row, int index) {
    if (auto* header = qobject_cast<ListHeader*>(row)) {
        // A header from the layout replaces the built-in empty one.
        header->setParent(this);
        header->Attach(this, GetManager());
        header->QWidget::setVisible(header->IsOwnVisible());
        header_->Attach(nullptr, nullptr);
        header_->deleteLater();
        header_ = header;
        Relayout();
        return true;
    }
    ListItem* item = AsListItem(row);
    if (!item || index < 0 || index > GetCount() || GetItemIndex(row) >= 0)
        return false;
    row->setParent(body_);
    rows_.insert(rows_.begin() + index, row);
    item->list_ = this;
    row->Attach(this, GetManager());
    if (itemShowHtml_)
        if (auto* label = qobject_cast<ListLabelElement*>(row))
            label->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
    if (itemFont_ >= 0 && !qobject_cast<Container*>(row))
        row->SetAttribute(QStringLiteral("font"), QString::number(itemFont_));
    if (itemTextColor_.isValid() && !qobject_cast<Container*>(row))
        row->textColor_ = itemTextColor_;
    row->QWidget::setVisible(row->IsOwnVisible());
    if (current_ >= index)
        ++current_;
    Relayout();
    return true;
}

void List::Detach(Control* row) {
    if (ListItem* item = AsListItem(row)) {
        item->list_ = nullptr;
        item->selected_ = false;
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
    Control* row = rows_[static_cast<size_t>(index)];
    rows_.erase(rows_.begin() + index);
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    Detach(row);
    Relayout();
    return true;
}

void List::RemoveAll() {
    for (Control* row : rows_)
        Detach(row);
    rows_.clear();
    current_ = -1;
    Relayout();
}

bool List::SelectItem(int index, bool notify) {
    if (index < -1 || index >= GetCount())
        return false;
    if (index == current_)
        return true;
    const int previous = current_;
    current_ = index;
    for (int i = 0; i < GetCount(); ++i) {
        Control* row = rows_[static_cast<size_t>(i)];
        if (ListItem* item = AsListItem(row)) {
            item->selected_ = i == index;
            row->update();
        }
    }
    if (index >= 0) {
        Control* row = rows_[static_cast<size_t>(index)];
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
    if (header_->IsOwnVisible()) {
        const int h = header_->GetFixedHeight() > 0 ? header_->GetFixedHeight() : kDefaultHeaderHeight;
        header_->setGeometry(area.left(), area.top(), area.width(), h);
        header_->Relayout();
        area.setTop(area.top() + h);
    }
    scroll_->setGeometry(area);
    LayoutRows();
}

bool List::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        LayoutRows();
    return Control::eventFilter(watched, event);
}

void List::LayoutRows() {
    const QRect area = rect().marginsRemoved(inset_);
    const int width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : area.width();
    int y = 0;
    for (Control* row : rows_) {
        if (!row->IsOwnVisible())
            continue;
        const int h = row->GetFixedHeight() > 0 ? row->GetFixedHeight() : kDefaultRowHeight;
        row->setGeometry(0, y, width, h);
        row->Relayout();
        y += h;
    }
    body_->resize(width, y);
}
