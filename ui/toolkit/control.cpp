#include "control.h"

#include "attributes.h"
#include "skin_image.h"
#include "text_render.h"

#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>

Control::Control(QWidget* parent) : QWidget(parent) {}

Control::~Control() {
    if (manager_)
        manager_->ForgetControl(this);
}

void Control::AssignText(const QString& text, bool plain) {
    if (text == text_ && plain == plainText_)
        return;
    text_ = text;
    plainText_ = plain;
    update();
}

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

void Control::SetFixedWidth(int width) {
    fixedWidth_ = qMax(0, width);
    NeedParentUpdate();
}

void Control::SetFixedHeight(int height) {
    fixedHeight_ = qMax(0, height);
    NeedParentUpdate();
}

void Control::SetFocus() {
    if (manager_)
        manager_->SetFocus(this, false);
    else
        setFocus(Qt::OtherFocusReason);
}

bool Control::IsFocused() const {
    return manager_ && manager_->GetFocus() == this;
}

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

void Control::SetAttribute(const QString& name, const QString& value) {
    if (name == "name")
        name_ = value;
    else if (name == "text")
        SetText(value);
    else if (name == "tooltip")
        setToolTip(value);
    else if (name == "userdata")
        userData_ = value;
    else if (name == "width")
        SetFixedWidth(ParseInt(value));
    else if (name == "height")
        SetFixedHeight(ParseInt(value));
    else if (name == "minwidth")
        minWidth_ = qMax(0, ParseInt(value));
    else if (name == "maxwidth")
        maxWidth_ = qMax(0, ParseInt(value));
    else if (name == "minheight")
        minHeight_ = qMax(0, ParseInt(value));
    else if (name == "maxheight")
        maxHeight_ = qMax(0, ParseInt(value));
    else if (name == "padding")
        padding_ = ParseMargins(value);
    else if (name == "float")
        float_ = ParseBool(value);
    else if (name == "pos") {
        floatPos_ = ParseRect(value);
        if (!float_) {
            // A position without float only gives the size.
            if (floatPos_.width() > 0)
                fixedWidth_ = floatPos_.width();
            if (floatPos_.height() > 0)
                fixedHeight_ = floatPos_.height();
        }
    } else if (name == "bkcolor") {
        bkColor_ = ParseColor(value);
        DropBackdrops();
    } else if (name == "bkimage") {
        bkImage_ = value;
        DropBackdrops();
    } else if (name == "bordercolor") {
        borderColor_ = ParseColor(value);
        DropBackdrops();
    } else if (name == "bordersize") {
        borderSize_ = qMax(0, ParseInt(value));
        DropBackdrops();
    } else if (name == "borderround") {
        borderRound_ = ParseSize(value);
        DropBackdrops();
    } else if (name == "textcolor")
        textColor_ = ParseColor(value);
    else if (name == "disabledtextcolor")
        disabledTextColor_ = ParseColor(value);
    else if (name == "font")
        fontIndex_ = ParseInt(value, -1);
    else if (name == "align") {
        int a = 0;
        if (value.contains("left"))
            a |= Qt::AlignLeft;
        else if (value.contains("right"))
            a |= Qt::AlignRight;
        else if (value.contains("center"))
            a |= Qt::AlignHCenter;
        if (value.contains("top"))
            a |= Qt::AlignTop;
        else if (value.contains("bottom"))
            a |= Qt::AlignBottom;
        else
            a |= Qt::AlignVCenter;
        if (!(a & Qt::AlignHorizontal_Mask))
            a |= DefaultAlign() & Qt::AlignHorizontal_Mask;
        align_ = a;
    } else if (name == "textpadding")
        textPadding_ = ParseMargins(value);
    else if (name == "showhtml")
        showHtml_ = ParseBool(value);
    else if (name == "visible")
        SetOwnVisible(ParseBool(value));
    else if (name == "enabled")
        SetEnabled(ParseBool(value));
    // Sizes set after the control was added move its neighbours too.
    static const QStringList kPlacement = {QStringLiteral("minwidth"),  QStringLiteral("maxwidth"),
                                           QStringLiteral("minheight"), QStringLiteral("maxheight"),
                                           QStringLiteral("padding"),   QStringLiteral("float"),
                                           QStringLiteral("pos")};
    if (kPlacement.contains(name))
        NeedParentUpdate();
    update();
}

QFont Control::ControlFont() const {
    if (manager_)
        return manager_->GetFont(fontIndex_);
    return font();
}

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
    if (!DrawsText())
        return;
    const int align = align_ >= 0 ? align_ : DefaultAlign();
    DrawControlText(painter, rect().marginsRemoved(textPadding_), text_, IsMarkupText(), ControlFont(),
                    CurrentTextColor(), align, manager_, textCut_);
}

TextPlacement Control::GetTextPlacement() const {
    if (!DrawsText())
        return {};
    const int align = align_ >= 0 ? align_ : DefaultAlign();
    return PlaceControlText(rect().marginsRemoved(textPadding_), text_, IsMarkupText(), ControlFont(), align,
                            manager_, textCut_);
}

void Control::PaintBorder(QPainter& painter) {
    if (borderSize_ <= 0 || !borderColor_.isValid())
        return;
    QPen pen(borderColor_);
    pen.setWidth(borderSize_);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = borderSize_ / 2.0;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    if (borderRound_.width() > 0 && borderRound_.height() > 0)
        painter.drawRoundedRect(r, borderRound_.width() / 2.0, borderRound_.height() / 2.0);
    else
        painter.drawRect(r);
}

void Control::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && enabled_ && TakesFocusOnPress())
        TakeUserFocus();
    // Plain controls leave the press to what lies under them (list rows).
    event->ignore();
}

void Control::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A container's pictures are scaled to its size.
    DropBackdrops();
    DropBackdropsAbove(QRect(pos(), event->oldSize()).united(geometry()));
    Relayout();
}

void Control::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    DropBackdrops();
    DropBackdropsAbove(QRect(event->oldPos(), size()).united(geometry()));
}

bool Control::event(QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
        DropBackdropsAbove(geometry());
    return QWidget::event(event);
}

void Control::DropBackdrops() {
    backdrop_ = QPixmap();
    for (QObject* child : children())
        if (auto* control = qobject_cast<Control*>(child))
            control->DropBackdrops();
}

namespace {
// Only the children of a window or of a layout can keep a backdrop.
bool HoldsBackdrops(const QWidget* widget) {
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
    QWidget* parent = parentWidget();
    if (!parent || !HoldsBackdrops(parent))
        return;
    const QObjectList& siblings = parent->children();
    for (auto it = std::find(siblings.begin(), siblings.end(), this); it != siblings.end(); ++it)
        if (auto* sibling = qobject_cast<Control*>(*it); sibling && sibling != this)
            sibling->DropBackdropsWithin(area.translated(-sibling->pos()));
}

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
    const qreal ratio = devicePixelRatioF();
    if (backdrop_.isNull() || backdrop_.devicePixelRatio() != ratio) {
        if (!BackdropPossible()) {
            if (testAttribute(Qt::WA_OpaquePaintEvent)) {
                setAttribute(Qt::WA_OpaquePaintEvent, false);
                parentWidget()->update(geometry());
            }
            return;
        }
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
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    painter.drawPixmap(0, 0, backdrop_);
}

namespace {
bool IsContainerClass(const QString& cls) {
    return cls.contains("Container") || cls.contains("Layout");
}
} // namespace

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
