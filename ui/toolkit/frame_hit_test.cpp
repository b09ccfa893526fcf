/*
 * Classifies a point of a borderless window by checking resize corners and edges first, then the
 * caption band, and otherwise reports client.
 */
#include "frame_hit_test.h"

HitCode FrameHitTest(const QPoint& point, const QSize& client, const QMargins& sizeBox,
                     const QMargins& caption, bool maximized, const QString& controlClass) {
    const int x = point.x(), y = point.y();
    // The client rectangle as left, top, right, bottom with right and bottom
    // one past the last pixel.
    const int right = client.width(), bottom = client.height();
    if (!maximized) {
        const bool left = x < sizeBox.left();
        // The comparisons are strict: with width 800 and a right border of 4, only x from 797 to
        // 799 resizes.
        const bool rightEdge = x > right - sizeBox.right();
        if (y < sizeBox.top())
            return left ? HitCode::TopLeft : rightEdge ? HitCode::TopRight : HitCode::Top;
        if (y > bottom - sizeBox.bottom())
            return left ? HitCode::BottomLeft : rightEdge ? HitCode::BottomRight : HitCode::Bottom;
        if (left)
            return HitCode::Left;
        if (rightEdge)
            return HitCode::Right;
    }
    // The caption's left and right are insets from the edges, while its top and bottom are
    // absolute rows.
    if (x >= caption.left() && x < right - caption.right() && y >= caption.top() && y < caption.bottom()) {
        // A point with no control under it stays client rather than caption.
        if (!controlClass.isEmpty() && controlClass != QLatin1String("ButtonUI") &&
            controlClass != QLatin1String("OptionUI") && controlClass != QLatin1String("TextUI"))
            return HitCode::Caption;
    }
    return HitCode::Client;
}
