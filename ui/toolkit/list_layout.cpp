// Where the list's rows go: stacked from the top at their heights, as wide as
// the list or its columns, inside the scrolling area.
#include "list.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace {
constexpr int kDefaultRowHeight = 22;
constexpr int kDefaultHeaderHeight = 24;
} // namespace

int List::SlotHeight(const Slot& slot) const {
    if (!slot.row)
        return slot.height;
    if (!slot.row->IsOwnVisible())
        return 0;
    return slot.row->GetFixedHeight() > 0 ? slot.row->GetFixedHeight() : kDefaultRowHeight;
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

int List::ContentWidth() const {
    const int viewport = scroll_->viewport()->width();
    const int width = viewport > 0 ? viewport : rect().marginsRemoved(inset_).width();
    return qMax(width, HeaderNeededWidth());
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
