#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

// What a point of a borderless window does when pressed.
enum class HitCode { Client, Caption, Left, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// The frame rule. point is in client coordinates of a window of size client;
// sizeBox holds the resize border widths, caption the drag band (left inset,
// top, right inset, bottom). controlClass is the class of the top-most control
// at the point (empty when there is none). Resize borders exist only outside
// the maximised state; in the band, buttons, options and text controls stay
// clickable.
HitCode FrameHitTest(const QPoint& point, const QSize& client, const QMargins& sizeBox,
                     const QMargins& caption, bool maximized, const QString& controlClass);
