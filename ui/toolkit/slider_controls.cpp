#include "controls.h"

#include "attributes.h"

#include <QFocusEvent>
#include <QPainter>
#include <QSlider>

Slider::Slider(QWidget* parent) : Control(parent), slider_(new QSlider(Qt::Horizontal, this)) {
    slider_->setRange(0, 100);
    slider_->installEventFilter(this);
    setFocusProxy(slider_);
    connect(slider_, &QSlider::sliderPressed, this, [this] { pressValue_ = slider_->value(); });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        if (slider_->value() != pressValue_ && GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), slider_->value());
    });
    // Keys, wheel and clicks on the groove step the value: reported once the
    // step has been applied.
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            stepPending_ = true;
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!stepPending_)
            return;
        stepPending_ = false;
        if (GetManager())
            GetManager()->SendNotify(this, QStringLiteral("valuechanged"), value);
    });
}

void Slider::SetAttribute(const QString& name, const QString& value) {
    if (name == "min")
        SetMinValue(ParseInt(value));
    else if (name == "max")
        SetMaxValue(ParseInt(value));
    else if (name == "value")
        SetValue(ParseInt(value));
    else if (name == "hor")
        slider_->setOrientation(ParseBool(value) ? Qt::Horizontal : Qt::Vertical);
    else
        Control::SetAttribute(name, value);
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
    const QSignalBlocker block(slider_);
    stepPending_ = false;
    slider_->setValue(qBound(slider_->minimum(), value, slider_->maximum()));
}

void Slider::SetMinValue(int value) {
    const QSignalBlocker block(slider_);
    slider_->setMinimum(value);
}

void Slider::SetMaxValue(int value) {
    const QSignalBlocker block(slider_);
    slider_->setMaximum(value);
}

void Slider::resizeEvent(QResizeEvent* event) {
    Control::resizeEvent(event);
    slider_->setGeometry(rect());
}

bool Slider::eventFilter(QObject* watched, QEvent* event) {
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
    const int clamped = qBound(min_, value, qMax(min_, max_));
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
}

void Progress::SetMinValue(int value) {
    min_ = value;
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

void Progress::SetMaxValue(int value) {
    max_ = value;
    value_ = qBound(min_, value_, qMax(min_, max_));
    update();
}

void Progress::PaintStatusImage(QPainter& painter) {
    if (max_ <= min_)
        return;
    const double fraction = double(value_ - min_) / double(max_ - min_);
    QRect filled = rect();
    if (horizontal_)
        filled.setWidth(int(filled.width() * fraction + 0.5));
    else
        filled.setTop(filled.bottom() + 1 - int(filled.height() * fraction + 0.5));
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
