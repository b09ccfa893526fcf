/*
 * Turns a picture setting into drawing. ParseImageSpec reads a bare name or an attribute list into
 * an ImageSpec. PreparedImage loads the picture from the skin archive, crops it to its source and
 * makes mask-colored pixels transparent. DrawSkinImage then places it in the control with fade,
 * tiling, nine-slice corners or plain stretching. StateImages holds one setting per control state,
 * and For picks the one to draw, falling back to the normal picture.
 */
#include "skin_image.h"

#include "attributes.h"
#include "skin_archive.h"

#include <QPainter>
#include <QPixmap>

// A value with no '=' is taken as a file name, so " bar.png " gives file "bar.png" with every
// other field at its default. In the attribute form, unknown names are ignored and fade is clamped
// to 0..255.
ImageSpec ParseImageSpec(const QString& value) {
    ImageSpec spec;
    if (!value.contains('=')) {
        spec.file = value.trimmed();
        return spec;
    }
    for (const auto& [name, v] : ParseAttributeList(value)) {
        if (name == "file")
            spec.file = v;
        else if (name == "source")
            spec.source = ParseRect(v);
        else if (name == "dest")
            spec.dest = ParseRect(v);
        else if (name == "corner")
            spec.corner = ParseMargins(v);
        else if (name == "mask")
            spec.mask = ParseColor(v);
        else if (name == "fade")
            spec.fade = qBound(0, ParseInt(v, 255), 255);
        else if (name == "xtiled")
            spec.xTiled = ParseBool(v);
        else if (name == "ytiled")
            spec.yTiled = ParseBool(v);
    }
    return spec;
}

namespace {

// The picture is cropped before masking so that only the source area is scanned. A source partly
// outside the picture is cut to the picture's rectangle.
QImage PreparedImage(const ImageSpec& spec) {
    QImage image = LoadSkinImage(spec.file);
    if (image.isNull())
        return image;
    if (!spec.source.isEmpty())
        image = image.copy(spec.source.intersected(image.rect()));
    if (spec.mask.isValid()) {
        // ARGB32 gives every pixel a 32-bit QRgb with alpha, so the scanline cast below holds
        // whatever format the file had.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Alpha is ignored on both sides: a pixel whose RGB matches the mask becomes fully
        // transparent (0), whatever its alpha was.
        const QRgb key = spec.mask.rgb() & 0x00FFFFFFu;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0x00FFFFFFu) == key)
                    line[x] = 0;
        }
    }
    return image;
}

// Corners keep their source size, edges stretch in one direction and the center in both. Corner
// sizes are capped to the picture: with a picture 10 wide and left and right corners of 8, l is 8
// and r is 2. A target narrower than l+r gives a negative middle width, and that empty cell is
// skipped.
void DrawNineSlice(QPainter& p, const QRect& dst, const QImage& img, const QMargins& c) {
    const int sw = img.width(), sh = img.height();
    const int l = qMin(c.left(), sw), t = qMin(c.top(), sh), r = qMin(c.right(), sw - l),
              b = qMin(c.bottom(), sh - t);
    const int xs[] = {0, l, sw - r, sw};
    const int ys[] = {0, t, sh - b, sh};
    const int xd[] = {dst.left(), dst.left() + l, dst.left() + dst.width() - r, dst.left() + dst.width()};
    const int yd[] = {dst.top(), dst.top() + t, dst.top() + dst.height() - b, dst.top() + dst.height()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const QRect s(xs[j], ys[i], xs[j + 1] - xs[j], ys[i + 1] - ys[i]);
            const QRect d(xd[j], yd[i], xd[j + 1] - xd[j], yd[i + 1] - yd[i]);
            if (!s.isEmpty() && !d.isEmpty())
                p.drawImage(d, img, s);
        }
}

} // namespace

bool DrawSkinImage(QPainter& painter, const QRect& rc, const QString& value) {
    // A blank setting means no picture, and nothing is drawn.
    if (value.trimmed().isEmpty())
        return false;
    return DrawSkinImage(painter, rc, ParseImageSpec(value));
}

bool DrawSkinImage(QPainter& painter, const QRect& rc, const ImageSpec& spec) {
    if (spec.file.isEmpty())
        return false;
    const QImage image = PreparedImage(spec);
    if (image.isNull())
        return false;
    QRect target = rc;
    // dest is offset by rc's top-left, so it is relative to the control, and is then clipped to
    // rc.
    if (!spec.dest.isEmpty())
        target = spec.dest.translated(rc.topLeft()).intersected(rc);
    // save and restore keep the opacity change from reaching the caller's later drawing. fade
    // scales the painter's current opacity: fade 150 at opacity 1 gives about 0.59.
    painter.save();
    painter.setOpacity(painter.opacity() * spec.fade / 255.0);
    // Tiling takes precedence over corners. Either flag tiles in both directions, because
    // drawTiledPixmap repeats both ways.
    if (spec.xTiled || spec.yTiled)
        painter.drawTiledPixmap(target, QPixmap::fromImage(image));
    else if (!spec.corner.isNull())
        DrawNineSlice(painter, target, image, spec.corner);
    else
        painter.drawImage(target, image);
    painter.restore();
    return true;
}

bool StateImages::SetAttribute(const QString& name, const QString& value) {
    if (name == "normalimage")
        normal = value;
    else if (name == "hotimage")
        hot = value;
    else if (name == "pushedimage")
        pushed = value;
    else if (name == "focusedimage")
        focused = value;
    else if (name == "disabledimage")
        disabled = value;
    else
        return false;
    return true;
}

bool StateImages::IsEmpty() const {
    return normal.isEmpty() && hot.isEmpty() && pushed.isEmpty() && focused.isEmpty() && disabled.isEmpty();
}

// Only the first true state is considered. A control that is both pushed and hot but has no pushed
// picture gets normal, not hot.
QString StateImages::For(bool enabled, bool isPushed, bool isHot, bool isFocused) const {
    QString image;
    if (!enabled)
        image = disabled;
    else if (isPushed)
        image = pushed;
    else if (isHot)
        image = hot;
    else if (isFocused)
        image = focused;
    return image.isEmpty() ? normal : image;
}
