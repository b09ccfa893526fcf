#pragma once

#include <QStringList>

class Control;
class QWidget;

// How well a control's text stands out from what lies beneath it, as the
// window draws it: the contrast ratio (1 to 21, as the Web Content
// Accessibility Guidelines define it) between the text's most distinct pixel
// and the same pixel drawn without the text. 1 when the text draws nothing.
double DrawnTextContrast(Control* control);

// The contrast that readable text of ordinary size needs.
inline constexpr double kReadableContrast = 4.5;

// "name: contrast" of every shown button of the window with a text that
// stands out less than readable text needs.
QStringList HardToReadButtons(QWidget* window);
