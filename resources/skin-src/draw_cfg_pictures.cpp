// Draws the pictures of the configuration window's skin (and the dialog frame
// pictures it shares with the other dialogs) into the folder given as the
// first argument. Run through draw_cfg_pictures.sh; the results are committed
// in resources/skin/.

#include "draw_common.h"

#include <QPainterPath>

namespace {

const QColor kTitleTop(0xE6, 0xEE, 0xF8);
const QColor kTitleBottom(0xC4, 0xD5, 0xEB);

// Window background, stretched by its corners 13,85,12,34: a light title band
// for the black caption text, the body and a footer band. Antialiasing is off so the rounded corners
// stay in the exact mask colour.
void DrawWindowBackground() {
    Save("main.bmp", 120, 140, [](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing, false);
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        p.setClipPath(shape);
        p.fillRect(r, kBody);
        p.fillRect(QRectF(0, 0, r.width(), 30), Vertical(QRectF(0, 0, 1, 30), kTitleTop, kTitleBottom));
        p.setPen(QColor(0xA9, 0xBC, 0xD6));
        p.drawLine(QPointF(0, 29.5), QPointF(r.width(), 29.5));
        const QRectF footer(0, r.height() - 34, r.width(), 34);
        p.fillRect(footer, Vertical(footer, QColor(0xE1, 0xE7, 0xEF), QColor(0xD3, 0xDB, 0xE6)));
        p.setPen(QColor(0xC3, 0xCD, 0xDA));
        p.drawLine(QPointF(0, footer.top()), QPointF(r.width(), footer.top()));
        p.setClipping(false);
        p.setPen(QColor(0x8A, 0xA2, 0xC4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 6, 6);
    });
    // Gloss over the title band, tiled.
    Save("shader.png", 4, 30, [](QPainter& p, const QRectF& r) {
        p.fillRect(r, Vertical(r, QColor(255, 255, 255, 70), QColor(255, 255, 255, 0)));
    });
    // The window's own icon: a small gear.
    Save("default.png", 15, 16, [](QPainter& p, const QRectF&) {
        p.translate(7.5, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF5, 0xC2, 0x42));
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-1.4, -7, 2.8, 3));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 5, 5);
        p.setBrush(kTitle);
        p.drawEllipse(QPointF(0, 0), 2, 2);
    });
}

// Caption buttons as strips of 26 x 18 cells: normal, hot, pushed. What
// their edges blend with is the title band at the buttons' middle, gloss
// included.
const QColor kCaptionMatte(0xE2, 0xEB, 0xF6);

void CaptionCell(QPainter& p, const QRectF& cell, int state, const QColor& hot) {
    if (state == 0)
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(state == 1 ? hot : hot.darker(125));
    p.drawRoundedRect(cell.adjusted(1, 1, -1, -1), 3, 3);
}

// Glyphs are dark on the light title band and white on a lit cell.
QColor Glyph(int state) {
    return state == 0 ? kTitle : QColor(Qt::white);
}

// Whole-pixel pens on pixel edges keep the square glyphs sharp.
void DrawCaptionButtons() {
    const QColor hot(0x3D, 0x6E, 0xB4);
    Save(
        "frame_btn_min.bmp", 78, 18,
        [&](QPainter& p, const QRectF&) {
            for (int s = 0; s < 3; ++s) {
                const QRectF cell(s * 26, 0, 26, 18);
                CaptionCell(p, cell, s, hot);
                p.fillRect(QRectF(cell.left() + 8, 11, 10, 2), Glyph(s));
            }
        },
        Qt::transparent, kCaptionMatte);
    // Maximise cells at 0..78, restore cells at 104..182.
    Save(
        "frame_btn_max.bmp", 182, 18,
        [&](QPainter& p, const QRectF&) {
            for (int s = 0; s < 3; ++s) {
                QRectF cell(s * 26, 0, 26, 18);
                CaptionCell(p, cell, s, hot);
                p.setPen(QPen(Glyph(s), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(cell.left() + 9, 5, 9, 8));
                cell.moveLeft(104 + s * 26);
                CaptionCell(p, cell, s, hot);
                p.setPen(QPen(Glyph(s), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.drawRect(QRectF(cell.left() + 10.5, 3.5, 8, 7));
                p.drawRect(QRectF(cell.left() + 7.5, 7.5, 8, 7));
            }
        },
        Qt::transparent, kCaptionMatte);
    const char* states[] = {"normal", "hot", "down"};
    for (int s = 0; s < 3; ++s)
        Save(
            QString("frame_btn_close_%1.bmp").arg(states[s]), 42, 18,
            [s](QPainter& p, const QRectF& r) {
                CaptionCell(p, r, s, kRed);
                p.setPen(QPen(Glyph(s), 2, Qt::SolidLine, Qt::RoundCap));
                const QPointF c = r.center();
                p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
                p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
            },
            Qt::transparent, kCaptionMatte);
}

// The page items' pictures, 32 x 32; the rows are 30 high and the item text
// starts after a few blanks, so each figure keeps to the left 24 by 30 pixels.
void DrawPageIcons() {
    Save("acnt.png", 32, 32, [](QPainter& p, const QRectF&) {
        p.translate(2, 3);
        p.scale(0.72, 0.72);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(15, 10), 5, 5);
        QPainterPath body;
        body.moveTo(6, 25);
        body.cubicTo(6, 14, 24, 14, 24, 25);
        body.closeSubpath();
        p.drawPath(body);
    });
    Save("hw.png", 32, 32, [](QPainter& p, const QRectF&) {
        // A headset.
        p.translate(2, 3);
        p.scale(0.72, 0.72);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(6, 5, 18, 18), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(4, 13, 5, 9), 2, 2);
        p.drawRoundedRect(QRectF(21, 13, 5, 9), 2, 2);
        p.setPen(QPen(kAccent, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 14, 14, 12), 200 * 16, 80 * 16);
    });
    Save("adv.png", 32, 32, [](QPainter& p, const QRectF&) {
        // Three sliders.
        p.translate(2, 3);
        p.scale(0.72, 0.72);
        for (int i = 0; i < 3; ++i) {
            const qreal y = 8 + i * 7;
            p.setPen(QPen(kGrey, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(6, y), QPointF(25, y));
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawEllipse(QPointF(10 + i * 5, y), 3, 3);
        }
    });
}

void CheckBoxFace(QPainter& p, bool ticked) {
    const QRectF box(0.5, 0.5, 14, 14);
    p.setPen(QPen(ticked ? kAccent : kGrey, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 2, 2);
    if (!ticked)
        return;
    p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(3.5, 7.5);
    tick.lineTo(6.5, 10.5);
    tick.lineTo(11.5, 4);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void DrawCheckBoxesAndLevels() {
    Save(
        "checkbox_nor.bmp", 15, 15, [](QPainter& p, const QRectF&) { CheckBoxFace(p, false); }, kBody);
    Save(
        "checkbox_hot_select.bmp", 15, 15, [](QPainter& p, const QRectF&) { CheckBoxFace(p, true); }, kBody);
    // Meter track and its filled part.
    Save("slider_ms_nor.bmp", 200, 20, [](QPainter& p, const QRectF& r) {
        p.fillRect(r, kBody);
        const QRectF bar(0.5, 6.5, r.width() - 1, 7);
        p.setPen(QColor(0xC3, 0xCD, 0xDA));
        p.setBrush(QColor(0xE4, 0xE9, 0xF0));
        p.drawRoundedRect(bar, 3, 3);
    });
    Save("slider_ms_sel.bmp", 200, 20, [](QPainter& p, const QRectF& r) {
        p.fillRect(r, kBody);
        const QRectF bar(0.5, 6.5, r.width() - 1, 7);
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, QColor(0x2E, 0xA0, 0x4F));
        g.setColorAt(0.7, QColor(0xF0, 0x9A, 0x1E));
        g.setColorAt(1, kRed);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(bar, 3, 3);
    });
    const char* thumbs[] = {"Slider_nor.bmp", "Slider_over.bmp", "Slider_down.bmp"};
    for (int s = 0; s < 3; ++s)
        Save(thumbs[s], 13, 13, [s](QPainter& p, const QRectF& r) {
            p.setPen(QPen(kTitle, 1));
            p.setBrush(s == 0 ? kAccent : s == 1 ? kAccent.lighter(125) : kTitle);
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        });
    // Scroll bars: columns for vertical (0) and horizontal (16); rows for the
    // two arrow buttons, the thumb and the track, whose colour the thumb's
    // corners blend with.
    const QColor track(0xF4, 0xF6, 0xF9);
    Save(
        "scrollbar.bmp", 32, 64,
        [&](QPainter& p, const QRectF&) {
            for (int col = 0; col < 2; ++col) {
                const qreal x = col * 16;
                for (int row = 0; row < 2; ++row) {
                    const QRectF cell(x, row * 16, 16, 16);
                    p.fillRect(cell, QColor(0xE4, 0xE9, 0xF0));
                    QPainterPath arrow;
                    const QPointF c = cell.center();
                    const qreal d = row == 0 ? -1 : 1;
                    if (col == 0) {
                        arrow.moveTo(c + QPointF(-4, -2 * d));
                        arrow.lineTo(c + QPointF(4, -2 * d));
                        arrow.lineTo(c + QPointF(0, 3 * d));
                    } else {
                        arrow.moveTo(c + QPointF(-2 * d, -4));
                        arrow.lineTo(c + QPointF(-2 * d, 4));
                        arrow.lineTo(c + QPointF(3 * d, 0));
                    }
                    arrow.closeSubpath();
                    p.setPen(Qt::NoPen);
                    p.setBrush(kGrey);
                    p.drawPath(arrow);
                }
                p.setPen(QPen(kGrey.darker(110), 1));
                p.setBrush(QColor(0xC3, 0xCD, 0xDA));
                p.drawRoundedRect(QRectF(x + 2.5, 32.5, 11, 15), 3, 3);
                p.fillRect(QRectF(x, 48, 16, 16), track);
            }
        },
        Qt::transparent, track);
}

} // namespace

int main(int argc, char** argv) {
    return DrawPictures(argc, argv, [] {
        DrawWindowBackground();
        DrawCaptionButtons();
        DrawPageIcons();
        DrawCheckBoxesAndLevels();
    });
}
