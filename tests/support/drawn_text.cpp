/*
 * Measures text contrast by grabbing a control twice, with and without its text, and comparing the
 * grabs pixel by pixel. The helpers use the WCAG luminance and ratio formulas. HardToReadButtons
 * applies the measure to each visible button that has a label.
 */
#include "drawn_text.h"

#include "controls.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace {

double Luminance(QRgb pixel) {
    auto linear = [](int channel) {
        const double s = channel / 255.0;
        // Turns an sRGB channel into linear light: 128 gives s ≈ 0.502 and ≈ 0.216.
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21; equal pixels give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage DrawnArea(Control* control) {
    QWidget* window = control->window();
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

void Restore(Control* control, const QString& text, bool plain) {
    if (plain)
        control->SetPlainText(text);
    else
        control->SetText(text);
}

} // namespace

double DrawnTextContrast(Control* control) {
    const QString text = control->GetText();
    const bool plain = control->IsPlainText();
    const QImage with = DrawnArea(control);
    // Clears and later restores in the same plain or rich kind, so the control ends as it began.
    Restore(control, QString(), plain);
    const QImage without = DrawnArea(control);
    Restore(control, text, plain);
    // Starts at 1, so text that changes no pixel reports 1.
    double best = 1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            best = std::max(best, Contrast(with.pixel(x, y), without.pixel(x, y)));
    return best;
}

QStringList HardToReadButtons(QWidget* window) {
    QStringList out;
    for (Button* button : window->findChildren<Button*>()) {
        if (!button->isVisible() || button->GetText().isEmpty())
            continue;
        const double contrast = DrawnTextContrast(button);
        if (contrast < kReadableContrast)
            out << QStringLiteral("%1: %2").arg(button->GetName()).arg(contrast, 0, 'f', 2);
    }
    return out;
}
