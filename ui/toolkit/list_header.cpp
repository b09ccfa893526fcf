// The list's header: its columns, the room they need and the header's place
// above the rows as they scroll sideways.
#include "list.h"

#include "attributes.h"
#include "skin_image.h"

#include <QScrollArea>
#include <QScrollBar>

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
