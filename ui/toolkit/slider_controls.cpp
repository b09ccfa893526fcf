/*
 * Provides the skinned slider and progress bar. Slider lays a Qt slider over its whole area to
 * take keys, wheel and mouse. Once the skin names a fore or thumb picture, the Slider paints fill
 * and thumb itself, and a shared proxy style puts the Qt slider's handle where that thumb is
 * drawn. Drags send one "valuechanged" on release, steps send it once applied, and the setters
 * send nothing. Progress keeps its own bounds and value and fills that fraction of its rectangle.
 */
#include "controls.h"

#include "attributes.h"
#include "skin_image.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleOptionSlider>

namespace {

// The part of rc that fraction (0 to 1) of the range fills: from the left, or
// from the bottom.
QRect FilledPart(const QRect& rc, double fraction, bool horizontal) {
    // The filled length is rounded to the nearest pixel. Horizontal: width 200 at 0.25 keeps the
    // left 50 pixels. Vertical: top 0, height 100 (bottom 99) at 0.3 moves the top to 99 + 1 - 30
    // = 70, keeping rows 70 to 99.
    QRect filled = rc;
    if (horizontal)
        filled.setWidth(int(filled.width() * fraction + 0.5));
    else
        filled.setTop(filled.bottom() + 1 - int(filled.height() * fraction + 0.5));
    return filled;
}

// The see-through key of the skin's bitmaps, for thumb pictures that name no
// mask of their own.
const QColor kSeeThroughKey = QColor::fromRgb(0xFFFF00FF);

} // namespace

// The Qt slider inside takes the keys, the wheel and the mouse. Under a
// slider that draws itself it draws nothing, and its thumb is grabbed where
// the skin draws it.
class Slider::Input : public QSlider {
public:
    explicit Input(Slider* owner) : QSlider(Qt::Horizontal, owner), owner_(owner) {}
    // The handle rectangle in this widget's coordinates, as its style (ThumbStyle, set by the
    // Slider constructor) places it; GetThumbRect moves it into the Slider's coordinates.
    QRect HandleRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }

protected:
    // Painting nothing leaves the Slider's own pictures visible beneath this child.
    void paintEvent(QPaintEvent* event) override {
        if (!owner_->DrawsItself())
            QSlider::paintEvent(event);
    }

private:
    Slider* owner_;
};

namespace {

// The rail of a slider that draws itself is the whole control; the thumb has
// the layout's size, lies centred across the rail and travels from one end
// to the other.
class ThumbStyle : public QProxyStyle {
public:
    // The handle travels over the rail length minus the thumb length, never below zero. For
    // example, a rail 200 wide, a thumb 20 wide and range 0 to 100 at position 50 put the thumb's
    // left edge 90 pixels in, and a 10 high thumb on a 30 high rail sits 10 pixels down.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* owner = widget ? qobject_cast<const Slider*>(widget->parentWidget()) : nullptr;
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Any other widget, control or option, or a Slider that does not draw itself, gets the
        // base style's geometry.
        if (control != CC_Slider || !slider || !owner || owner->QtSlider() != widget || !owner->DrawsItself())
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect rail = slider->rect;
        if (part == SC_SliderGroove)
            return rail;
        // Ticks and other parts get no area.
        if (part != SC_SliderHandle)
            return {};
        const QSize thumb = owner->GetThumbSize();
        if (slider->orientation == Qt::Horizontal) {
            const int left =
                sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                        qMax(0, rail.width() - thumb.width()), slider->upsideDown);
            return {QPoint(rail.left() + left, rail.top() + (rail.height() - thumb.height()) / 2), thumb};
        }
        const int top = sliderPositionFromValue(slider->minimum, slider->maximum, slider->sliderPosition,
                                                qMax(0, rail.height() - thumb.height()), slider->upsideDown);
        return {QPoint(rail.left() + (rail.width() - thumb.width()) / 2, rail.top() + top), thumb};
    }
};

} // namespace

// One ThumbStyle serves every Slider and is made on first use. QPointer lets a new one be made if
// it was deleted, since setStyle does not take ownership. The focus proxy passes focus given to
// the Slider on to the Qt slider.
Slider::Slider(QWidget* parent) : Control(parent), slider_(new Input(this)) {
    static QPointer<ThumbStyle> style;
    if (!style)
        style = new ThumbStyle;
    slider_->setStyle(style);
    slider_->setRange(0, 100);
    slider_->installEventFilter(this);
    setFocusProxy(slider_);
    connect(slider_, &QSlider::sliderPressed, this, [this] {
        pressValue_ = slider_->value();
        update();
    });
    // A drag is reported on release, and only when the value differs from the one at press. For
    // example, pressing at 40, dragging to 60 and back to 40 sends nothing.
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        update();
        if (slider_->value() != pressValue_ && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), slider_->value());
    });
    connect(slider_, &QSlider::sliderMoved, this, [this] { update(); });
    // Keys, wheel and clicks on the rail step the value: reported once the
    // step has been applied.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // actionTriggered comes before the step changes the value, so the flag set here lets
        // valueChanged report it. SliderMove is left out because drags report on release.
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            stepPending_ = true;
    });
    // Repaints on each change; only a flagged step notifies, and the flag is cleared.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        update();
        if (!stepPending_)
            return;
        stepPending_ = false;
        if (GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), value);
    });
}

QSlider* Slider::QtSlider() const {
    return slider_;
}

// Recognised names repaint both widgets; unknown names go to Control::SetAttribute and return
// before that repaint.
void Slider::SetAttribute(const QString& name, const QString& value) {
    if (name == "min")
        SetMinValue(ParseInt(value));
    else if (name == "max")
        SetMaxValue(ParseInt(value));
    else if (name == "value")
        SetValue(ParseInt(value));
    else if (name == "hor")
        slider_->setOrientation(ParseBool(value) ? Qt::Horizontal : Qt::Vertical);
    else if (name == "thumbsize") {
        const QSize size = ParseSize(value);
        thumbSize_ = QSize(qMax(0, size.width()), qMax(0, size.height()));
    } else if (name == "foreimage")
        foreImage_ = value;
    else if (name == "thumbimage")
        thumbImage_ = value;
    else if (name == "thumbhotimage")
        thumbHotImage_ = value;
    else if (name == "thumbpushedimage")
        thumbPushedImage_ = value;
    else {
        Control::SetAttribute(name, value);
        return;
    }
    slider_->update();
    update();
}

// Naming any of the four pictures switches to self drawing. Input then stops painting, and
// ThumbStyle takes over the handle geometry.
bool Slider::DrawsItself() const {
    return !foreImage_.isEmpty() || !thumbImage_.isEmpty() || !thumbHotImage_.isEmpty() ||
           !thumbPushedImage_.isEmpty();
}

QRect Slider::GetThumbRect() const {
    return slider_->HandleRect().translated(slider_->pos());
}

void Slider::SetEnabled(bool enabled) {
    Control::SetEnabled(enabled);
    slider_->setEnabled(enabled);
}

int Slider::GetValue() const {
    return slider_->value();
}
int Slider::GetMinValue() const {
    return slider_->minimum();
}
int Slider::GetMaxValue() const {
    return slider_->maximum();
}

void Slider::SetValue(int value) {
    // Blocked signals mean a value set in code is not reported. Clearing stepPending_ keeps an
    // earlier flagged step from riding on a later change.
    const QSignalBlocker block(slider_);
    stepPending_ = false;
    slider_->setValue(qBound(slider_->minimum(), value, slider_->maximum()));
    update();
}

void Slider::SetMinValue(int value) {
    const QSignalBlocker block(slider_);
    // QSlider keeps minimum no greater than maximum and may move the value; blocked signals keep
    // that from being reported.
    slider_->setMinimum(value);
    update();
}

void Slider::SetMaxValue(int value) {
    const QSignalBlocker block(slider_);
    slider_->setMaximum(value);
    update();
}

// The fore picture shows from the minimum up to the thumb: range 0 to 100 at 25 on a 200 wide
// control shows the left 50 pixels. The thumb is the pushed picture while held, else the hot one
// under the pointer when enabled, falling back to the plain one.
void Slider::PaintStatusImage(QPainter& painter) {
    if (!DrawsItself())
        return;
    const int span = slider_->maximum() - slider_->minimum();
    if (span > 0 && !foreImage_.isEmpty()) {
        // sliderPosition follows the thumb during a drag even when the value is not tracked.
        const double fraction = double(slider_->sliderPosition() - slider_->minimum()) / span;
        const bool horizontal = slider_->orientation() == Qt::Horizontal;
        const QRect before = FilledPart(rect(), fraction, horizontal);
        painter.save();
        painter.setClipRect(before, Qt::IntersectClip);
        DrawImage(painter, foreImage_);
        painter.restore();
    }
    QString image;
    if (slider_->isSliderDown())
        image = thumbPushedImage_;
    else if (hot_ && IsEnabled())
        image = thumbHotImage_;
    if (image.isEmpty())
        image = thumbImage_;
    if (image.isEmpty())
        return;
    ImageSpec thumb = ParseImageSpec(image);
    if (!thumb.mask.isValid())
        thumb.mask = kSeeThroughKey;
    DrawSkinImage(painter, GetThumbRect(), thumb);
}

void Slider::enterEvent(QEnterEvent*) {
    SetHot(true);
}

void Slider::leaveEvent(QEvent*) {
    SetHot(false);
}

// Hidden with its window the slider is no longer under the pointer, and Qt
// may never report the pointer leaving it.
void Slider::hideEvent(QHideEvent* event) {
    Control::hideEvent(event);
    SetHot(false);
}

void Slider::SetHot(bool hot) {
    if (hot_ == hot)
        return;
    hot_ = hot;
    update();
}

void Slider::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    // The Qt slider covers the whole control, so its handle geometry and the rail painted here
    // share one rectangle.
    slider_->setGeometry(rect());
}

bool Slider::eventFilter(QObject* watched, QEvent* event) {
    // Only focus reached by a click or Tab calls TakeUserFocus.
    if (watched == slider_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason)
            TakeUserFocus();
    }
    return Control::eventFilter(watched, event);
}

// ---- Progress ----

void Progress::SetAttribute(const QString& name, const QString& value) {
    if (name == "min")
        SetMinValue(ParseInt(value));
    else if (name == "max")
        SetMaxValue(ParseInt(value));
    else if (name == "value")
        SetValue(ParseInt(value)); // repaints only a changed value
    else if (name == "hor") {
        horizontal_ = ParseBool(value);
        update();
    } else if (name == "foreimage") {
        foreImage_ = value;
        update();
    } else
        Label::SetAttribute(name, value);
}

void Progress::SetValue(int value) {
    // The upper bound is never below min_, so min 10 with max 5 pins the value to 10. An unchanged
    // value skips the repaint.
    const int clamped = qBound(min_, value, qMax(min_, max_));
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
}

void Progress::SetMinValue(int value) {
    min_ = value;
    // Re-clamps the current value: value 80 with max set to 50 becomes 50.
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

void Progress::SetMaxValue(int value) {
    max_ = value;
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

void Progress::PaintStatusImage(QPainter& painter) {
    // An empty or reversed range draws nothing. For example, value 50 in 0 to 200 fills a quarter,
    // with foreimage or the palette highlight clipped to it.
    if (max_ <= min_)
        return;
    const double fraction = double(value_ - min_) / double(max_ - min_);
    const QRect filled = FilledPart(rect(), fraction, horizontal_);
    if (filled.isEmpty())
        return;
    painter.save();
    painter.setClipRect(filled, Qt::IntersectClip);
    if (foreImage_.isEmpty())
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    else
        DrawImage(painter, foreImage_);
    painter.restore();
}
