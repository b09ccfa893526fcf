// The rows of a list and the items of a combo box: presses, activation,
// hover and their background.
#include "list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// Gives the ListItem side of the two row classes and null for every other control, so callers can
// use null to turn away anything that cannot be a row.
ListItem* AsListItem(Control* control) {
    if (auto* row = qobject_cast<ListContainerElement*>(control))
        return row;
    if (auto* row = qobject_cast<ListLabelElement*>(control))
        return row;
    return nullptr;
}

void ListItem::ItemPressed(Control* self) {
    if (!list_ || !self->IsEnabled())
        return;
    // The list is held in a local so it can still be reached after the "itemclick" handler has
    // run; the row's own fields are not read again after that.
    List* list = list_;
    if (PaintManager* pm = self->GetManager())
        pm->SendNotify(self, QStringLiteral("itemclick"));
    // The handler may have removed the row.
    const int index = list->GetItemIndex(self);
    // A negative index means the row is no longer in the list, so nothing is selected.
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
        // The press is consumed whatever the button is, but only the left button takes focus and
        // selects the row.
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
        // Other keys return false so the base control's own event handling still sees them.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        ItemActivated(self);
        return true;
    }
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide: // hidden, the row is no longer under the pointer
        // Enter sets the hover state, and Leave and Hide clear it; false lets the base class
        // handle the event too.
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
    const QColor color = list_->GetItemStyle().BkColor(selected_, hot_);
    // An invalid or fully transparent colour from the item style leaves the background as the base
    // class painted it.
    if (color.isValid() && color.alpha() > 0)
        painter.fillRect(self->rect(), color);
}

void ListLabelElement::AssignText(const QString& text, bool plain) {
    Label::AssignText(text, plain);
    // SyncItem runs after the text is assigned, so a combo that holds this label sees the new
    // text.
    if (auto* combo = qobject_cast<Combo*>(GetParent()))
        combo->SyncItem(this);
}

void ListLabelElement::PaintBkColor(QPainter& painter) {
    Label::PaintBkColor(painter);
    // The selection or hover colour is painted over the base background, so it is the one that
    // shows.
    PaintItemBackground(this, painter);
}

void ListContainerElement::PaintBkColor(QPainter& painter) {
    Container::PaintBkColor(painter);
    PaintItemBackground(this, painter);
}
