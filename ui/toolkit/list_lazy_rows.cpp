// Rows that are built only when they come into view or are asked for.
#include "list.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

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
