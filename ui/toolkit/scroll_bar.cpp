#include "scroll_bar.h"

#include "attributes.h"
#include "skin_archive.h"
#include "skin_image.h"

#include <QAbstractScrollArea>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace {

// The parts' attribute names begin with these: "button1normalimage".
const char* const kPartNames[SkinScrollBar::PartCount] = {"button1", "button2", "thumb", "rail", "bk"};

// The size a picture is drawn from: its source rectangle, or the whole file.
// Empty when the picture cannot be read.
QSize PictureSize(const QString& picture) {
    if (picture.trimmed().isEmpty())
        return {};
    const ImageSpec spec = ParseImageSpec(picture);
    const QImage image = LoadSkinImage(spec.file);
    if (image.isNull())
        return {};
    return spec.source.isEmpty() ? image.size() : spec.source.intersected(image.rect()).size();
}

const SkinScrollBar* Skinned(const QWidget* widget) {
    const auto* bar = dynamic_cast<const SkinScrollBar*>(widget);
    return bar && bar->HasPictures() ? bar : nullptr;
}

// Where the parts of a bar with pictures lie: a square button at each end
// (at most half the bar each when the bar is short), the track between them
// and on it the thumb, as long as the share of the range in view (at least
// the style's shortest thumb) and placed by the value.
QRect BarPartRect(const QStyleOptionSlider& bar, QStyle::SubControl part, int shortestThumb) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? bar.rect.width() : bar.rect.height();
    const int breadth = horizontal ? bar.rect.height() : bar.rect.width();
    const int button = qMax(0, qMin(breadth, length / 2));
    const int track = qMax(0, length - 2 * button);
    int thumb = track;
    if (bar.maximum > bar.minimum) {
        const qint64 range = qint64(bar.maximum) - bar.minimum;
        const qint64 page = qMax(0, bar.pageStep);
        thumb = int(page * track / (range + page));
        thumb = qBound(qMin(shortestThumb, track), thumb, track);
    }
    const int thumbAt = button + QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                                 track - thumb, bar.upsideDown);
    int from = 0, to = 0;
    switch (part) {
    case QStyle::SC_ScrollBarSubLine:
        to = button;
        break;
    case QStyle::SC_ScrollBarAddLine:
        from = length - button;
        to = length;
        break;
    case QStyle::SC_ScrollBarSubPage:
        from = button;
        to = thumbAt;
        break;
    case QStyle::SC_ScrollBarAddPage:
        from = thumbAt + thumb;
        to = length - button;
        break;
    case QStyle::SC_ScrollBarSlider:
        from = thumbAt;
        to = thumbAt + thumb;
        break;
    case QStyle::SC_ScrollBarGroove:
        from = button;
        to = length - button;
        break;
    default:
        return {};
    }
    const QRect along = horizontal ? QRect(from, 0, to - from, breadth) : QRect(0, from, breadth, to - from);
    return QStyle::visualRect(bar.direction, bar.rect, along.translated(bar.rect.topLeft()));
}

// The geometry of bars with pictures: their thickness from the pictures and
// their parts where the pictures are drawn, so that Qt's scroll bar takes a
// press where the user sees the part. A scroll area with such bars leaves the
// corner between them unpainted. Everything else is the style's own.
class SkinBarStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
        if (element == PE_PanelScrollAreaCorner && area && Skinned(area->verticalScrollBar()))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent)
            if (const SkinScrollBar* bar = Skinned(widget))
                return bar->Breadth();
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_ScrollBar && Skinned(widget))
            return size;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control == CC_ScrollBar && bar && Skinned(widget))
            return BarPartRect(*bar, part, pixelMetric(PM_ScrollBarSliderMin, option, widget));
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& pos, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar || !Skinned(widget))
            return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        for (SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubLine, SC_ScrollBarAddLine,
                                SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, part, widget).contains(pos))
                return part;
        return SC_None;
    }
};

SkinScrollBar::Part PartOf(QStyle::SubControl control) {
    switch (control) {
    case QStyle::SC_ScrollBarSubLine:
        return SkinScrollBar::Button1;
    case QStyle::SC_ScrollBarAddLine:
        return SkinScrollBar::Button2;
    case QStyle::SC_ScrollBarSlider:
        return SkinScrollBar::Thumb;
    case QStyle::SC_ScrollBarSubPage:
    case QStyle::SC_ScrollBarAddPage:
    case QStyle::SC_ScrollBarGroove:
        return SkinScrollBar::Track;
    default:
        return SkinScrollBar::PartCount;
    }
}

SkinBarStyle* BarStyle() {
    static QPointer<SkinBarStyle> style;
    if (!style)
        style = new SkinBarStyle;
    return style;
}

} // namespace

void UseSkinScrollBars(QAbstractScrollArea* area) {
    area->setVerticalScrollBar(new SkinScrollBar(Qt::Vertical));
    area->setHorizontalScrollBar(new SkinScrollBar(Qt::Horizontal));
    // A widget's style does not reach its children: only the corner changes.
    area->setStyle(BarStyle());
}

SkinScrollBar::SkinScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
    setStyle(BarStyle());
    setAttribute(Qt::WA_Hover);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void SkinScrollBar::SetPictures(const QString& attributeList) {
    pictures_.fill(StateImages());
    for (const auto& [name, value] : ParseAttributeList(attributeList))
        for (int part = 0; part < PartCount; ++part)
            if (name.startsWith(QLatin1String(kPartNames[part])))
                pictures_[part].SetAttribute(name.mid(qstrlen(kPartNames[part])), value);
    // Across the bar the buttons (or the track) keep the size of their
    // pictures; a bar whose pictures cannot be read is left to Qt.
    QSize across = PictureSize(pictures_[Button1].normal);
    if (across.isEmpty())
        across = PictureSize(pictures_[Track].normal);
    breadth_ = orientation() == Qt::Horizontal ? across.height() : across.width();
    // The pictures' see-through parts show what lies beneath the bar.
    setAttribute(Qt::WA_OpaquePaintEvent, !HasPictures());
    updateGeometry();
    update();
}

SkinScrollBar::State SkinScrollBar::StateOf(Part part) const {
    if (!isEnabled() || maximum() <= minimum())
        return Disabled;
    // The grip lies on the thumb and looks as the thumb does.
    if (part == Rail)
        part = Thumb;
    const Part held = PartOf(pressed_);
    const Part pointed = pointerIn_ ? PartOf(PartAt(pointer_)) : PartCount;
    // A held thumb stays pushed wherever it is dragged; a held button or
    // track only while the pointer is on it.
    if (held == part && (part == Thumb || pointed == part))
        return Pushed;
    if (part == Track)
        return pointerIn_ ? Hot : Normal;
    return held == PartCount && pointed == part ? Hot : Normal;
}

QRect SkinScrollBar::PartRect(QStyle::SubControl part) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

QStyle::SubControl SkinScrollBar::PartAt(const QPoint& pos) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, pos, this);
}

// The grip keeps its picture's length on the middle of the thumb, and
// shrinks with a thumb shorter than that.
QRect SkinScrollBar::GripRect(const QRect& thumb) const {
    const QSize natural = PictureSize(pictures_[Rail].normal);
    if (orientation() == Qt::Horizontal) {
        const int w = natural.width() > 0 ? qMin(natural.width(), thumb.width()) : thumb.width();
        return {thumb.left() + (thumb.width() - w) / 2, thumb.top(), w, thumb.height()};
    }
    const int h = natural.height() > 0 ? qMin(natural.height(), thumb.height()) : thumb.height();
    return {thumb.left(), thumb.top() + (thumb.height() - h) / 2, thumb.width(), h};
}

void SkinScrollBar::DrawPart(QPainter& painter, Part part, const QRect& rc) const {
    const State state = StateOf(part);
    DrawSkinImage(painter, rc, pictures_[part].For(state != Disabled, state == Pushed, state == Hot, false));
}

void SkinScrollBar::paintEvent(QPaintEvent* event) {
    if (!HasPictures()) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    DrawPart(painter, Track, rect());
    DrawPart(painter, Button1, PartRect(QStyle::SC_ScrollBarSubLine));
    DrawPart(painter, Button2, PartRect(QStyle::SC_ScrollBarAddLine));
    // A bar with nothing to scroll has no thumb.
    const QRect thumb = PartRect(QStyle::SC_ScrollBarSlider);
    if (maximum() > minimum() && !thumb.isEmpty()) {
        DrawPart(painter, Thumb, thumb);
        DrawPart(painter, Rail, GripRect(thumb));
    }
}

// Repaints when the pointer comes onto another part (or off the bar).
void SkinScrollBar::FollowPointer(const QPoint& pos, bool over) {
    const Part before = pointerIn_ ? PartOf(PartAt(pointer_)) : PartCount;
    pointer_ = pos;
    pointerIn_ = over && rect().contains(pos);
    if ((pointerIn_ ? PartOf(PartAt(pointer_)) : PartCount) != before)
        update();
}

bool SkinScrollBar::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove)
        FollowPointer(static_cast<QHoverEvent*>(event)->position().toPoint(), true);
    else if (event->type() == QEvent::HoverLeave)
        FollowPointer(pointer_, false);
    return QScrollBar::event(event);
}

void SkinScrollBar::mousePressEvent(QMouseEvent* event) {
    FollowPointer(event->position().toPoint(), true);
    // The part under the pointer before the press moves the thumb.
    const QStyle::SubControl at = PartAt(pointer_);
    QScrollBar::mousePressEvent(event);
    // What Qt's bar took the press for: a thumb it drags (also after a jump
    // to the pointer), or the part that was under the pointer.
    if (isSliderDown())
        pressed_ = QStyle::SC_ScrollBarSlider;
    else if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton && maximum() > minimum())
        pressed_ = at;
    update();
}

void SkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    QScrollBar::mouseMoveEvent(event);
    FollowPointer(event->position().toPoint(), true);
}

void SkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    FollowPointer(event->position().toPoint(), true);
    if (event->buttons() == Qt::NoButton && pressed_ != QStyle::SC_None) {
        pressed_ = QStyle::SC_None;
        update();
    }
}

void SkinScrollBar::hideEvent(QHideEvent* event) {
    QScrollBar::hideEvent(event);
    pressed_ = QStyle::SC_None;
    pointerIn_ = false;
}
