// Draws the pictures of the configuration window's skin (and the dialog frame
// pictures it shares with the other dialogs) into the folder given as the
// first argument. Run through draw_cfg_pictures.sh; the results are committed
// in resources/skin/.

#include "draw_common.h"

#include <QPainterPath>
#include <QPolygonF>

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
}

// Scroll bars: 16 x 16 cells on a grid of 18 pixels, the key colour around
// and between them. Columns: normal, hot, pushed and disabled. Rows 0 to 4:
// the horizontal bar's left button, right button, thumb, grip and track;
// rows 5 to 9 the same for the vertical bar with its up and down buttons.
// The grip is drawn on the middle of the thumb at its own size, the track
// behind the whole bar. Thumb and track are stretched along the bar between
// their 2-pixel ends, so their rows (columns) between the ends are alike.
struct BarLook {
    QColor face, edge, arrow;
    QColor thumbEdge, thumbFill, thumbLight;
    QColor gripDark, gripLight;
    QColor track;
};

const BarLook kBarLooks[] = {
    // normal
    {QColor(0xE4, 0xE9, 0xF0), QColor(0xC9, 0xD2, 0xDE), kGrey, QColor(0x9A, 0xA6, 0xB6),
     QColor(0xC3, 0xCD, 0xDA), QColor(0xD5, 0xDC, 0xE6), QColor(0x7D, 0x8A, 0x9C), QColor(0xE6, 0xEB, 0xF1),
     QColor(0xF4, 0xF6, 0xF9)},
    // hot
    {QColor(0xD5, 0xE3, 0xF7), QColor(0x7F, 0xA8, 0xEA), kAccent, kAccent, QColor(0xA9, 0xC3, 0xEC),
     QColor(0xC3, 0xD6, 0xF3), QColor(0x1F, 0x58, 0xB5), QColor(0xD9, 0xE6, 0xF8), QColor(0xEC, 0xF0, 0xF6)},
    // pushed
    {kAccent, kTitle, Qt::white, kTitle, kAccent, QColor(0x55, 0x8C, 0xE4), kTitle, QColor(0x7E, 0xA8, 0xEC),
     QColor(0xE1, 0xE7, 0xEF)},
    // disabled
    {QColor(0xEE, 0xF1, 0xF5), QColor(0xE0, 0xE5, 0xEC), QColor(0xCD, 0xD3, 0xDB), QColor(0xD3, 0xD9, 0xE1),
     QColor(0xE4, 0xE9, 0xF0), QColor(0xEC, 0xEF, 0xF4), QColor(0xC6, 0xCD, 0xD6), QColor(0xF5, 0xF7, 0xF9),
     QColor(0xF7, 0xF8, 0xFA)},
};

enum BarPart { kFirstButton, kSecondButton, kThumb, kGrip, kTrack };

// One cell as the vertical bar shows it: buttons pointing up and down, the
// bar's length running down the cell.
QImage VerticalBarCell(BarPart part, const BarLook& look) {
    QImage cell(16, 16, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    switch (part) {
    case kFirstButton:
    case kSecondButton: {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(look.edge, 1));
        p.setBrush(look.face);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        const qreal d = part == kFirstButton ? -1 : 1;
        QPolygonF arrow;
        arrow << QPointF(4, 8 - 2 * d) << QPointF(12, 8 - 2 * d) << QPointF(8, 8 + 2.5 * d);
        p.setPen(Qt::NoPen);
        p.setBrush(look.arrow);
        p.drawPolygon(arrow);
        break;
    }
    case kThumb:
        // Pixel by pixel, so that the ends stay in their two rows: the
        // outline with its corners cut, a light line inside its left edge.
        for (int y = 0; y < 16; ++y) {
            const bool end = y == 0 || y == 15;
            const bool nextToEnd = y == 1 || y == 14;
            for (int x = 3; x <= 12; ++x) {
                const bool side = x == 3 || x == 12;
                if (end && side)
                    continue;
                QColor c = look.thumbFill;
                if (end || side)
                    c = look.thumbEdge;
                else if (x == 4 && !nextToEnd)
                    c = look.thumbLight;
                cell.setPixelColor(x, y, c);
            }
        }
        break;
    case kGrip:
        // Three ridges across the thumb, each a dark line over a light one.
        for (int ridge = 0; ridge < 3; ++ridge)
            for (int x = 6; x <= 9; ++x) {
                cell.setPixelColor(x, 5 + 2 * ridge, look.gripDark);
                cell.setPixelColor(x, 6 + 2 * ridge, look.gripLight);
            }
        break;
    case kTrack:
        // A line on the side that faces the list.
        cell.fill(look.track);
        for (int y = 0; y < 16; ++y)
            cell.setPixelColor(0, y, look.track.darker(108));
        break;
    }
    return cell;
}

void DrawScrollBars() {
    const QColor matte = kBarLooks[0].track;
    Save(
        "scrollbar.bmp", 72, 180,
        [](QPainter& p, const QRectF&) {
            for (int state = 0; state < 4; ++state)
                for (int part = kFirstButton; part <= kTrack; ++part) {
                    const QImage vertical = VerticalBarCell(BarPart(part), kBarLooks[state]);
                    // The horizontal bar's cell is the vertical one mirrored
                    // across its diagonal: up becomes left, down right.
                    const QImage horizontal = vertical.transformed(QTransform(0, 1, 1, 0, 0, 0));
                    p.drawImage(state * 18, part * 18, horizontal);
                    p.drawImage(state * 18, 90 + part * 18, vertical);
                }
        },
        Qt::transparent, matte);
}

} // namespace

int main(int argc, char** argv) {
    return DrawPictures(argc, argv, [] {
        DrawWindowBackground();
        DrawCaptionButtons();
        DrawPageIcons();
        DrawCheckBoxesAndLevels();
        DrawScrollBars();
    });
}
