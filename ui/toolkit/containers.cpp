/*
 * Keeps an ordered list of child controls and places them. Adding a control parents it, attaches
 * it to this container and its paint manager, and relays out. Removing one detaches and hides it,
 * then deletes it later. Relayout takes the inset off the control's rectangle and hands the rest
 * to the virtual LayoutChildren for the non-floating children. It then puts floating children at
 * their own positions and lets every visible child lay out its own children. The plain container
 * stacks each child over the whole area, the vertical and horizontal layouts share one line among
 * their children, and the tab layout shows only the current child.
 */
#include "containers.h"

#include "attributes.h"

#include <algorithm>

Control* Container::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return items_[static_cast<size_t>(index)];
}

int Container::GetItemIndex(Control* control) const {
    auto it = std::find(items_.begin(), items_.end(), control);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Container::Add(Control* control) {
    return AddAt(control, GetCount());
}

// index may equal the count, which appends; a null control, an index out of range or a control
// already in the list is refused. Visibility is set again from the control's own flag because
// changing a widget's parent hides it in Qt.
bool Container::AddAt(Control* control, int index) {
    if (!control || index < 0 || index > GetCount() || GetItemIndex(control) >= 0)
        return false;
    control->setParent(this);
    items_.insert(items_.begin() + index, control);
    control->Attach(this, GetManager());
    control->QWidget::setVisible(control->IsOwnVisible());
    Relayout();
    return true;
}

bool Container::Remove(Control* control) {
    return RemoveAt(GetItemIndex(control));
}

// An unknown control reaches here as -1 from GetItemIndex, so Remove of a stranger returns false.
bool Container::RemoveAt(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    Control* control = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    control->Attach(nullptr, nullptr);
    control->hide();
    // Deferred: the removed control may be the sender of the notification
    // being handled.
    control->deleteLater();
    Relayout();
    return true;
}

// Removing from the end means no later item shifts between calls.
void Container::RemoveAll() {
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
}

// Only inset and childpadding lead to a relayout here; every other name goes to Control, which
// decides for itself what to update.
void Container::SetAttribute(const QString& name, const QString& value) {
    if (name == "inset")
        inset_ = ParseMargins(value);
    else if (name == "childpadding")
        childPadding_ = ParseInt(value);
    else {
        Control::SetAttribute(name, value);
        return;
    }
    Relayout();
}

// Floating children are skipped by LayoutChildren, so they are placed after it; each visible child
// then lays out its own children inside the size it was just given.
void Container::Relayout() {
    const QRect area = rect().marginsRemoved(inset_);
    LayoutChildren(area);
    for (Control* child : items_) {
        if (child->IsOwnVisible() && child->IsFloat())
            PlaceFloating(child);
        if (child->IsOwnVisible())
            child->Relayout();
    }
}

// The float position gives the rectangle, and a fixed width or height replaces its size.
void Container::PlaceFloating(Control* child) {
    QRect r = child->GetFloatPos();
    if (child->GetFixedWidth() > 0)
        r.setWidth(child->GetFixedWidth());
    if (child->GetFixedHeight() > 0)
        r.setHeight(child->GetFixedHeight());
    child->setGeometry(r);
}

// A fixed width is capped to the area, but a fixed height is taken as it is, even when taller than
// the area.
void Container::LayoutChildren(const QRect& area) {
    for (Control* child : items_) {
        if (!child->IsOwnVisible() || child->IsFloat())
            continue;
        QRect r = area.marginsRemoved(child->GetPadding());
        if (child->GetFixedWidth() > 0)
            r.setWidth(qMin(child->GetFixedWidth(), r.width()));
        if (child->GetFixedHeight() > 0)
            r.setHeight(child->GetFixedHeight());
        child->setGeometry(r);
    }
}

namespace {

// Size along the line direction and across it, with the clamps of one child.
struct LineItem {
    // The size along the line; once fixed is true, later passes no longer share space out to it.
    Control* control;
    int extent = 0;
    bool fixed = false;
    int before = 0, after = 0; // padding along the line
    // A minimum or maximum of 0 means there is no limit.
    int minExtent = 0, maxExtent = 0;
};

// Shares the line among the children: fixed sizes first, the rest split
// evenly, with children that hit their minimum or maximum taken as fixed.
void LayoutLine(const std::vector<Control*>& items, const QRect& area, int spacing, bool vertical) {
    std::vector<LineItem> line;
    for (Control* c : items) {
        if (!c->IsOwnVisible() || c->IsFloat())
            continue;
        LineItem li{c};
        const QMargins p = c->GetPadding();
        li.before = vertical ? p.top() : p.left();
        li.after = vertical ? p.bottom() : p.right();
        li.minExtent = vertical ? c->GetMinHeight() : c->GetMinWidth();
        li.maxExtent = vertical ? c->GetMaxHeight() : c->GetMaxWidth();
        const int fixedExtent = vertical ? c->GetFixedHeight() : c->GetFixedWidth();
        if (fixedExtent > 0) {
            li.fixed = true;
            li.extent = fixedExtent;
        }
        line.push_back(li);
    }
    if (line.empty())
        return;
    // The gaps between children come off first: a width of 300 with 3 children and a spacing of 10
    // leaves 280.
    const int total = (vertical ? area.height() : area.width()) - spacing * static_cast<int>(line.size() - 1);
    // Each pass splits what is left evenly among the flexible children; a child clamped to its
    // minimum or maximum becomes fixed and the next pass splits again without it. After four
    // passes the last split stands.
    for (int pass = 0; pass < 4; ++pass) {
        int used = 0, flexible = 0;
        for (const LineItem& li : line) {
            used += li.before + li.after;
            if (li.fixed)
                used += li.extent;
            else
                ++flexible;
        }
        if (flexible == 0)
            break;
        // With 281 to share, padding 0, one child fixed at 80 and two flexible: used is 80, share
        // is 100 and extra is 1. qMax keeps share at 0 when fixed sizes already overflow the line.
        const int share = qMax(0, total - used) / flexible;
        int extra = qMax(0, total - used) - share * flexible;
        bool changed = false;
        for (LineItem& li : line) {
            if (li.fixed)
                continue;
            li.extent = share;
            // The maximum is checked before the minimum, so a child whose minimum is larger than
            // its maximum ends at its maximum.
            if (li.maxExtent > 0 && li.extent > li.maxExtent) {
                li.extent = li.maxExtent;
                li.fixed = changed = true;
            } else if (li.minExtent > 0 && li.extent < li.minExtent) {
                li.extent = li.minExtent;
                li.fixed = changed = true;
            }
        }
        // Leftover pixels are handed out only after a pass that clamped nothing, because a later
        // pass recomputes every share. In the example above the last flexible child gets 101.
        if (!changed) {
            // The last flexible child takes the pixels the even split left over.
            for (auto it = line.rbegin(); it != line.rend() && extra > 0; ++it)
                if (!it->fixed) {
                    it->extent += extra;
                    extra = 0;
                }
            break;
        }
    }
    // Children follow one another from the start of the area: each moves pos past its leading
    // padding, then past its extent, trailing padding and the spacing. Across the line a child
    // fills the area minus its padding, capped by its fixed and maximum sizes, and stays at the
    // start edge.
    int pos = vertical ? area.top() : area.left();
    for (const LineItem& li : line) {
        Control* c = li.control;
        const QMargins p = c->GetPadding();
        pos += li.before;
        QRect r;
        if (vertical) {
            int w = area.width() - p.left() - p.right();
            if (c->GetFixedWidth() > 0)
                w = qMin(w, c->GetFixedWidth());
            if (c->GetMaxWidth() > 0)
                w = qMin(w, c->GetMaxWidth());
            r = QRect(area.left() + p.left(), pos, qMax(0, w), qMax(0, li.extent));
        } else {
            int h = area.height() - p.top() - p.bottom();
            if (c->GetFixedHeight() > 0)
                h = qMin(h, c->GetFixedHeight());
            if (c->GetMaxHeight() > 0)
                h = qMin(h, c->GetMaxHeight());
            r = QRect(pos, area.top() + p.top(), qMax(0, li.extent), qMax(0, h));
        }
        c->setGeometry(r);
        pos += li.extent + li.after + spacing;
    }
}

} // namespace

// The container's childpadding is the spacing between neighbours.
void VerticalLayout::LayoutChildren(const QRect& area) {
    LayoutLine(items_, area, childPadding_, true);
}

void HorizontalLayout::LayoutChildren(const QRect& area) {
    LayoutLine(items_, area, childPadding_, false);
}

// An out-of-range index leaves the current page as it was.
bool TabLayout::SelectItem(int index) {
    if (index < 0 || index >= GetCount())
        return false;
    current_ = index;
    Relayout();
    return true;
}

void TabLayout::SetAttribute(const QString& name, const QString& value) {
    if (name == "selectedid") {
        // Only negative values are clamped. An index past the last child makes LayoutChildren show
        // none.
        current_ = qMax(0, ParseInt(value));
        Relayout();
    } else {
        Container::SetAttribute(name, value);
    }
}

// Pages are hidden with QWidget::setVisible and not with SetOwnVisible, so each child's own flag
// survives and a child hidden by its own flag stays hidden when selected.
void TabLayout::LayoutChildren(const QRect& area) {
    for (int i = 0; i < GetCount(); ++i) {
        Control* child = items_[static_cast<size_t>(i)];
        const bool shown = i == current_ && child->IsOwnVisible();
        child->QWidget::setVisible(shown);
        if (shown)
            child->setGeometry(area.marginsRemoved(child->GetPadding()));
    }
}
