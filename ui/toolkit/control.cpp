/*
 * Holds the state that every toolkit control shares: text, fixed and limit sizes, padding,
 * colours, font index, border, images and visibility. Layout files set this state by name through
 * SetAttribute. Painting runs in a fixed order: backdrop, background colour, background image,
 * status image, text, border. A PaintManager supplies fonts and focus; Attach hands it down the
 * child tree, and size or visibility changes reach the parent container through NeedParentUpdate.
 * A control may cache a picture of what its ancestors paint beneath it. That picture is dropped
 * whenever the control, an overlapping later sibling or one of their ancestors moves, resizes,
 * shows or hides. FindChildControl searches a tree by name.
 */
#include "control.h"

#include "attributes.h"
#include "skin_image.h"
#include "text_render.h"

#include <QHash>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

Control::Control(QWidget* parent) : QWidget(parent) {}

// The manager is told the control is going away.
Control::~Control() {
    if (manager_)
        manager_->ForgetControl(this);
}

// Setting the same text in the same mode does not repaint.
void Control::AssignText(const QString& text, bool plain) {
    if (text == text_ && plain == plainText_)
        return;
    text_ = text;
    plainText_ = plain;
    update();
}

// The own flag is kept apart from QWidget visibility because containers such as the tab layout
// hide children without changing it. The parent is told because a shown or hidden child changes
// its neighbours' places.
void Control::SetOwnVisible(bool visible) {
    if (ownVisible_ == visible)
        return;
    ownVisible_ = visible;
    QWidget::setVisible(visible);
    NeedParentUpdate();
}

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    QWidget::setEnabled(enabled);
    update();
}

Control* Control::GetItemAt(int) const {
    return nullptr;
}

void Control::SetBkImage(const QString& image) {
    bkImage_ = image;
    DropBackdrops();
    update();
}

// Negative values become 0, which the layouts read as not fixed, since they only test for a value
// above 0.
void Control::SetFixedWidth(int width) {
    fixedWidth_ = qMax(0, width);
    NeedParentUpdate();
}

void Control::SetFixedHeight(int height) {
    fixedHeight_ = qMax(0, height);
    NeedParentUpdate();
}

// With a manager, focus goes through it marked as not a user action; without one, Qt focus is set
// directly.
void Control::SetFocus() {
    if (manager_)
        manager_->SetFocus(this, false);
    else
        setFocus(Qt::OtherFocusReason);
}

bool Control::IsFocused() const {
    return manager_ && manager_->GetFocus() == this;
}

// Unlike SetFocus, this marks the focus as the user's and does nothing without a manager.
void Control::TakeUserFocus() {
    if (manager_)
        manager_->SetFocus(this, true);
}

void Control::NeedParentUpdate() {
    if (parent_)
        parent_->ChildLayoutChanged(this);
    update();
}

void Control::Attach(Control* parent, PaintManager* manager) {
    parent_ = parent;
    SetManagerTree(manager);
}

// The previous manager forgets the control before OnManagerChanged sees it. The descent into
// children runs even when this control's manager did not change, so a subtree added under the same
// manager still reaches every child.
void Control::SetManagerTree(PaintManager* manager) {
    if (manager_ != manager) {
        PaintManager* previous = manager_;
        if (previous)
            previous->ForgetControl(this);
        manager_ = manager;
        OnManagerChanged(previous);
    }
    for (Control* child : AllChildren())
        child->SetManagerTree(manager);
}

// Children come from GetCount and GetItemAt, so only items a control lists count, not every child
// QObject; null entries are skipped.
std::vector<Control*> Control::AllChildren() const {
    std::vector<Control*> out;
    for (int i = 0; i < GetCount(); ++i)
        if (Control* child = GetItemAt(i))
            out.push_back(child);
    return out;
}

void Control::OnManagerChanged(PaintManager*) {}

void Control::ApplyAttributeList(const QString& list) {
    for (const auto& [name, value] : ParseAttributeList(list))
        SetAttribute(name, value);
}

namespace {

// "left", "right" or "center" beside "top" or "bottom", in any order; the
// side not named is centred vertically and horizontally the control's own.
int ParseAlign(const QString& value, int defaultAlign) {
    // Words are matched as substrings, left before right before center and top before bottom:
    // "right bottom" gives AlignRight|AlignBottom, and "top" alone gives AlignTop with the default
    // horizontal part.
    int align = 0;
    if (value.contains("left"))
        align |= Qt::AlignLeft;
    else if (value.contains("right"))
        align |= Qt::AlignRight;
    else if (value.contains("center"))
        align |= Qt::AlignHCenter;
    if (value.contains("top"))
        align |= Qt::AlignTop;
    else if (value.contains("bottom"))
        align |= Qt::AlignBottom;
    else
        align |= Qt::AlignVCenter;
    if (!(align & Qt::AlignHorizontal_Mask))
        align |= defaultAlign & Qt::AlignHorizontal_Mask;
    return align;
}

// What a change of an attribute reaches besides the control's own picture.
enum class Reach {
    Control,
    Backdrop,  // what the control paints beneath its children
    Placement, // its place in its container, and so its neighbours
};

} // namespace

// The table is built once for all controls; unknown names only repaint. Backdrop entries drop the
// cached backdrops of the control and its children, and Placement entries ask the parent to
// relayout. Width, height and visible have no reach because their setters already tell the parent.
void Control::SetAttribute(const QString& name, const QString& value) {
    using Set = void (*)(Control&, const QString&);
    struct Handler {
        Set set;
        Reach reach = Reach::Control;
    };
    static const QHash<QString, Handler> kHandlers = {
        {"name", {[](Control& c, const QString& v) { c.name_ = v; }}},
        {"text", {[](Control& c, const QString& v) { c.SetText(v); }}},
        {"tooltip", {[](Control& c, const QString& v) { c.setToolTip(v); }}},
        {"userdata", {[](Control& c, const QString& v) { c.userData_ = v; }}},
        {"width", {[](Control& c, const QString& v) { c.SetFixedWidth(ParseInt(v)); }}},
        {"height", {[](Control& c, const QString& v) { c.SetFixedHeight(ParseInt(v)); }}},
        {"minwidth",
         {[](Control& c, const QString& v) { c.minWidth_ = qMax(0, ParseInt(v)); }, Reach::Placement}},
        {"maxwidth",
         {[](Control& c, const QString& v) { c.maxWidth_ = qMax(0, ParseInt(v)); }, Reach::Placement}},
        {"minheight",
         {[](Control& c, const QString& v) { c.minHeight_ = qMax(0, ParseInt(v)); }, Reach::Placement}},
        {"maxheight",
         {[](Control& c, const QString& v) { c.maxHeight_ = qMax(0, ParseInt(v)); }, Reach::Placement}},
        {"padding", {[](Control& c, const QString& v) { c.padding_ = ParseMargins(v); }, Reach::Placement}},
        {"float", {[](Control& c, const QString& v) { c.float_ = ParseBool(v); }, Reach::Placement}},
        {"pos",
         {[](Control& c, const QString& v) {
              // The order of attributes matters: only when float is set before pos is pos a
              // position alone; otherwise its width and height also become fixed sizes.
              c.floatPos_ = ParseRect(v);
              if (c.float_)
                  return;
              // A position without float only gives the size.
              if (c.floatPos_.width() > 0)
                  c.fixedWidth_ = c.floatPos_.width();
              if (c.floatPos_.height() > 0)
                  c.fixedHeight_ = c.floatPos_.height();
          },
          Reach::Placement}},
        {"bkcolor", {[](Control& c, const QString& v) { c.bkColor_ = ParseColor(v); }, Reach::Backdrop}},
        {"bkimage", {[](Control& c, const QString& v) { c.bkImage_ = v; }, Reach::Backdrop}},
        {"bordercolor",
         {[](Control& c, const QString& v) { c.borderColor_ = ParseColor(v); }, Reach::Backdrop}},
        {"bordersize",
         {[](Control& c, const QString& v) { c.borderSize_ = qMax(0, ParseInt(v)); }, Reach::Backdrop}},
        {"borderround",
         {[](Control& c, const QString& v) { c.borderRound_ = ParseSize(v); }, Reach::Backdrop}},
        {"textcolor", {[](Control& c, const QString& v) { c.textColor_ = ParseColor(v); }}},
        {"disabledtextcolor", {[](Control& c, const QString& v) { c.disabledTextColor_ = ParseColor(v); }}},
        {"font", {[](Control& c, const QString& v) { c.fontIndex_ = ParseInt(v, -1); }}},
        {"align", {[](Control& c, const QString& v) { c.align_ = ParseAlign(v, c.DefaultAlign()); }}},
        {"textpadding", {[](Control& c, const QString& v) { c.textPadding_ = ParseMargins(v); }}},
        {"showhtml", {[](Control& c, const QString& v) { c.showHtml_ = ParseBool(v); }}},
        {"visible", {[](Control& c, const QString& v) { c.SetOwnVisible(ParseBool(v)); }}},
        {"enabled", {[](Control& c, const QString& v) { c.SetEnabled(ParseBool(v)); }}},
    };
    const auto handler = kHandlers.constFind(name);
    if (handler != kHandlers.cend()) {
        handler->set(*this, value);
        if (handler->reach == Reach::Backdrop)
            DropBackdrops();
        else if (handler->reach == Reach::Placement)
            // Sizes set after the control was added move its neighbours too.
            NeedParentUpdate();
    }
    update();
}

// Index -1, the default for a font value that does not parse, is passed on to the manager like any
// other index. Without a manager the widget's own font is used.
QFont Control::ControlFont() const {
    if (manager_)
        return manager_->GetFont(fontIndex_);
    return font();
}

// The disabled colour is used only while disabled and only if it was set; with no colour at all,
// black.
QColor Control::CurrentTextColor() const {
    QColor c = (!enabled_ && disabledTextColor_.isValid()) ? disabledTextColor_ : textColor_;
    if (!c.isValid())
        return QColor(Qt::black);
    // Text colours are opaque whatever the alpha in the layout says.
    c.setAlpha(255);
    return c;
}

void Control::DrawImage(QPainter& painter, const QString& image) const {
    DrawSkinImage(painter, rect(), image);
}

// The clip for rounded corners is set after the backdrop, so the backdrop fills the whole
// rectangle and everything painted later is cut to the rounded shape. borderround holds whole
// corner sizes, so 8 by 8 gives radii of 4.
void Control::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (KeepsBackdrop())
        PaintBackdrop(painter);
    if (borderRound_.width() > 0 && borderRound_.height() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), borderRound_.width() / 2.0, borderRound_.height() / 2.0);
        painter.setClipPath(path);
    }
    PaintBkColor(painter);
    PaintBkImage(painter);
    PaintStatusImage(painter);
    PaintText(painter);
    PaintBorder(painter);
}

void Control::PaintBkColor(QPainter& painter) {
    if (bkColor_.isValid() && bkColor_.alpha() > 0)
        painter.fillRect(rect(), bkColor_);
}

void Control::PaintBkImage(QPainter& painter) {
    DrawImage(painter, bkImage_);
}

void Control::PaintStatusImage(QPainter&) {}

void Control::PaintText(QPainter& painter) {
    if (DrawsText())
        PaintTextInside(painter, text_, IsMarkupText());
}

// A negative align_ means no align attribute was set.
void Control::PaintTextInside(QPainter& painter, const QString& text, bool markup) {
    const int align = align_ >= 0 ? align_ : DefaultAlign();
    DrawControlText(painter, rect().marginsRemoved(textPadding_), text, markup, ControlFont(),
                    CurrentTextColor(), align, manager_, textCut_);
}

// Uses the same rectangle, font, alignment and cut as PaintTextInside, so the placement reported
// matches what is painted.
TextPlacement Control::GetTextPlacement() const {
    if (!DrawsText())
        return {};
    const int align = align_ >= 0 ? align_ : DefaultAlign();
    return PlaceControlText(rect().marginsRemoved(textPadding_), text_, IsMarkupText(), ControlFont(), align,
                            manager_, textCut_);
}

// The pen is centred on the path, so the rectangle is inset by half its width to keep the stroke
// inside: a border of 3 is inset by 1.5 on each side.
void Control::PaintBorder(QPainter& painter) {
    if (!HasBorder())
        return;
    QPen pen(borderColor_);
    pen.setWidth(borderSize_);
    pen.setJoinStyle(Qt::MiterJoin); // square corners, also for borders wider than a pixel
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = borderSize_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    if (borderRound_.width() > 0 && borderRound_.height() > 0)
        painter.drawRoundedRect(r, borderRound_.width() / 2.0, borderRound_.height() / 2.0);
    else
        painter.drawRect(r);
}

// The ignored press travels on to the parent widget.
void Control::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && enabled_ && TakesFocusOnPress())
        TakeUserFocus();
    // Plain controls leave the press to what lies under them (list rows).
    event->ignore();
}

// The control's own backdrops and its children's are scaled to the old size, and later siblings
// over both the old and the new rectangle kept it as it was; the children are then laid out in the
// new size.
void Control::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A container's pictures are scaled to its size.
    DropBackdrops();
    DropBackdropsAbove(QRect(pos(), event->oldSize()).united(geometry()));
    Relayout();
}

// A move changes what lies beneath the control and what it covers, but not its children's layout.
void Control::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    DropBackdrops();
    DropBackdropsAbove(QRect(event->oldPos(), size()).united(geometry()));
}

// Showing or hiding changes what later siblings over this rectangle have beneath them.
bool Control::event(QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        DropBackdropsAbove(geometry());
    return QWidget::event(event);
}

// Descends through all child controls, whatever their position.
void Control::DropBackdrops() {
    backdrop_ = QPixmap();
    for (QObject* child : children())
        if (auto* control = qobject_cast<Control*>(child))
            control->DropBackdrops();
}

namespace {
// Only the children of a window or of a layout can keep a backdrop.
bool HoldsBackdrops(const QWidget* widget) {
    // Whether a control is a layout is judged by its class name containing "Layout".
    if (widget->isWindow())
        return true;
    const auto* layout = qobject_cast<const Control*>(widget);
    return layout && layout->GetClass().contains(QLatin1String("Layout"));
}
} // namespace

// The siblings drawn after this control, and their children, that lie over
// area (in the parent's coordinates) took this control for absent when they
// kept their backdrops, or took it for where it was.
void Control::DropBackdropsAbove(const QRect& area) {
    // Later entries in children() paint over earlier ones, so the walk starts at this control; the
    // area is moved into each sibling's coordinates.
    QWidget* parent = parentWidget();
    if (!parent || !HoldsBackdrops(parent))
        return;
    const QObjectList& siblings = parent->children();
    for (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end(); ++it)
        if (auto* sibling = qobject_cast<Control*>(*it); sibling && sibling != this)
            sibling->DropBackdropsWithin(area.translated(-sibling->pos()));
}

// A control outside the area keeps its backdrop, and so do its children.
void Control::DropBackdropsWithin(const QRect& area) {
    if (!rect().intersects(area))
        return;
    backdrop_ = QPixmap();
    if (HoldsBackdrops(this))
        for (QObject* child : children())
            if (auto* control = qobject_cast<Control*>(child))
                control->DropBackdropsWithin(area.translated(-control->pos()));
}

// Beneath the control lie only layouts (whose looks do not change by
// themselves) up to the window, and no earlier sibling overlaps it.
bool Control::BackdropPossible() const {
    // Climbs towards the window. At each level any visible earlier sibling that overlaps fails the
    // test, as does an ancestor that is not a layout; reaching the window passes.
    const QWidget* child = this;
    for (const QWidget* w = parentWidget(); w; child = w, w = w->parentWidget()) {
        for (const QObject* object : w->children()) {
            if (object == child)
                break;
            const auto* sibling = qobject_cast<const QWidget*>(object);
            if (sibling && !sibling->isHidden() && sibling->geometry().intersects(child->geometry()))
                return false;
        }
        if (w->isWindow())
            return true;
        if (!HoldsBackdrops(w))
            return false;
    }
    return false;
}

void Control::PaintBackdrop(QPainter& painter) {
    // The picture is also rebuilt when the device pixel ratio changes, for example on another
    // screen.
    const qreal ratio = devicePixelRatioF();
    if (backdrop_.isNull() || backdrop_.devicePixelRatio() != ratio) {
        // Without a possible backdrop, opaque painting is turned off and the parent repaints this
        // rectangle, so Qt again paints what lies beneath.
        if (!BackdropPossible()) {
            if (testAttribute(Qt::WA_OpaquePaintEvent)) {
                setAttribute(Qt::WA_OpaquePaintEvent, false);
                parentWidget()->update(geometry());
            }
            return;
        }
        // Each ancestor is rendered at this control's offset in its own coordinates, clipped to
        // the control's size and drawn at 0,0 in the picture. The empty flags leave out its
        // children, and only the window draws its background.
        QPixmap picture(size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        std::vector<QWidget*> beneath;
        for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            beneath.push_back(w);
        // From the window down, each painted as Qt paints it, without its
        // children.
        for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
            QWidget* w = *it;
            const QPoint origin = mapTo(w, QPoint(0, 0));
            w->render(&picture, QPoint(), QRegion(QRect(origin, size())),
                      w->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        }
        backdrop_ = picture;
        // The picture covers the whole control, so Qt may skip painting what lies beneath it.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    painter.drawPixmap(0, 0, backdrop_);
}

namespace {
bool IsContainerClass(const QString& cls) {
    return cls.contains("Container") || cls.contains("Layout");
}
} // namespace

// A control that is not a container only compares its own name. A container never compares its own
// name; it checks each child's name before descending into that child, so the first match in
// depth-first order wins.
Control* FindChildControl(Control* start, const QString& name) {
    if (!start)
        return nullptr;
    if (!IsContainerClass(start->GetClass()))
        return start->GetName() == name ? start : nullptr;
    for (int i = 0; i < start->GetCount(); ++i) {
        Control* child = start->GetItemAt(i);
        if (!child)
            continue;
        if (child->GetName() == name)
            return child;
        if (Control* found = FindChildControl(child, name))
            return found;
    }
    return nullptr;
}
