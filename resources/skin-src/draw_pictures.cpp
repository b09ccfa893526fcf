// Draws every picture of the main window's skin into the folder given as the
// first argument. Run through draw_pictures.sh; the results are committed in
// resources/skin/ so the build itself needs no drawing step.

#include "draw_common.h"

#include <QFont>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

// A rounded key face with a soft top light and a one-pixel border.
void KeyFace(QPainter& p, const QRectF& area, const QColor& top, const QColor& bottom, const QColor& border,
             qreal radius) {
    // Pulling each edge in by half a pixel puts the one-pixel border's centre on pixel centres, so
    // it fills exactly one pixel row and stays inside area instead of smearing over two.
    const QRectF r = area.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    // The gradient spans r, so top is the colour at the border's upper edge and bottom at its
    // lower edge, whatever the key's height.
    p.setBrush(Vertical(r, top, bottom));
    p.drawRoundedRect(r, radius, radius);
}

// Round button with a glossy face, used for dial, hang-up and the help key.
void RoundFace(QPainter& p, const QRectF& area, const QColor& base, bool hot) {
    // The extra pixel beyond the half-pixel inset leaves a clear ring for antialiasing around the
    // circle, so its edge is not clipped by the picture's border.
    const QRectF r = area.adjusted(1.5, 1.5, -1.5, -1.5);
    // darker(100) returns the colour unchanged, so a hot face runs from a brighter top down to
    // base itself, while a normal face runs from a milder top to a bottom 12% darker than base.
    QColor top = base.lighter(hot ? 145 : 125);
    QColor bottom = base.darker(hot ? 100 : 112);
    p.setPen(QPen(base.darker(140), 1));
    p.setBrush(Vertical(r, top, bottom));
    p.drawEllipse(r);
    // The gloss covers the middle 64% of the width (18% margins each side) and the upper 42% of
    // the height, starting 6% down; for a 50 x 50 dial key r is 47 wide, so the gloss starts at x
    // about 10 and is about 30 wide and 20 high.
    QRectF gloss(r.left() + r.width() * 0.18, r.top() + r.height() * 0.06, r.width() * 0.64,
                 r.height() * 0.42);
    // The white fades from alpha 110 at the gloss's top to nothing at its bottom, so the highlight
    // melts into the face at its middle.
    QLinearGradient g(gloss.topLeft(), gloss.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 110));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(gloss);
}

// A telephone handset, centred in r: at angle 0 it lies flat with the ear and
// mouth pieces pointing down; other angles turn it clockwise.
void Handset(QPainter& p, const QRectF& r, const QColor& colour, qreal angle) {
    // The translate, rotate and scale below, and the pen and brush, are undone by the matching
    // restore, so callers keep their painter state.
    p.save();
    p.translate(r.center());
    // With Qt's y axis pointing down a positive angle turns clockwise; -135 stands the handset
    // diagonally as on the dial key and icons.
    p.rotate(angle);
    // The figure is laid out in a 24-unit box and scaled to r's shorter side, so it keeps its
    // proportions; a 28 x 28 box gives s of about 1.17.
    const qreal s = std::min(r.width(), r.height()) / 24.0;
    p.scale(s, s);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 4.2, Qt::SolidLine, Qt::FlatCap));
    const QRectF arc(-10, -6, 20, 20);
    // The arc's rectangle centres it at (0, 4) with radius 10; angles are in sixteenths of a
    // degree counter-clockwise from three o'clock, so 38 to 142 degrees is the handle over the
    // top, reaching up to y = -6.
    p.drawArc(arc, 38 * 16, 104 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int side : {-1, 1}) {
        p.save();
        // Each piece sits just below one end of the handle, at x of plus or minus 8.6, tilted 22
        // degrees to its own side so the two splay outward.
        p.translate(side * 8.6, 1.6);
        p.rotate(side * 22);
        p.drawRoundedRect(QRectF(-4, -2.2, 8, 5.6), 2, 2);
        p.restore();
    }
    p.restore();
}

void DrawCaptionButtons() {
    // Normal buttons draw only the glyph on transparency, so the main window's title band shows
    // through; hot ones add a face under it.
    const int w = 28, h = 22;
    auto face = [](QPainter& p, const QRectF& r, bool hot, const QColor& hotColour) {
        if (!hot)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(hotColour);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 3, 3);
    };
    for (bool hot : {false, true}) {
        const QString state = hot ? "hot" : "normal";
        QPen pen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        // Save runs the painter before it returns, so the lambdas' references to hot and pen are
        // used while the loop iteration still holds them.
        Save("min_" + state + ".png", w, h, [&](QPainter& p, const QRectF& r) {
            face(p, r, hot, QColor(255, 255, 255, 60));
            p.setPen(pen);
            p.drawLine(QPointF(9, 14.5), QPointF(19, 14.5));
        });
        Save("max_" + state + ".png", w, h, [&](QPainter& p, const QRectF& r) {
            face(p, r, hot, QColor(255, 255, 255, 60));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Half-pixel corners put the box outline on pixel centres; the 1.6 pen still spreads
            // slightly over the neighbouring pixels.
            p.drawRect(QRectF(9.5, 6.5, 9, 9));
        });
        Save("restore_" + state + ".png", w, h, [&](QPainter& p, const QRectF& r) {
            face(p, r, hot, QColor(255, 255, 255, 60));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(8.5, 8.5, 8, 7));
            // The back window's outline starts on the front window's top edge at x 11.5 and ends
            // on its right edge at x 16.5, so it never crosses the front window.
            p.drawPolyline(QPolygonF({QPointF(11.5, 8.5), QPointF(11.5, 5.5), QPointF(19.5, 5.5),
                                      QPointF(19.5, 12.5), QPointF(16.5, 12.5)}));
        });
        Save("close_" + state + ".png", w, h, [&](QPainter& p, const QRectF& r) {
            face(p, r, hot, kRed);
            p.setPen(pen);
            p.drawLine(QPointF(10, 7), QPointF(18, 15));
            p.drawLine(QPointF(18, 7), QPointF(10, 15));
        });
    }
    // A white rounded square inset by 2, with the dark handset in a 14 x 14 box inside it.
    Save("sys_ico.png", 20, 20, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 4, 4);
        Handset(p, r.adjusted(3, 3, -3, -3), kTitle, -135);
    });
}

void DrawBanner() {
    Save("banner.png", 240, 50, [](QPainter& p, const QRectF& r) {
        // The gradient runs from kTitle's value at the left to kAccent's at the right.
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(0x1B, 0x3C, 0x6B));
        g.setColorAt(1, QColor(0x2A, 0x6F, 0xDB));
        p.fillRect(r, g);
        // Sound waves fading to the right.
        for (int i = 0; i < 4; ++i) {
            // The four arcs get alpha 40, 33, 26 and 19 and diameters 30, 44, 58 and 72 around
            // (25, 25), each spanning 100 degrees facing right, beside the disc behind the
            // handset.
            p.setPen(QPen(QColor(255, 255, 255, 40 - i * 7), 1.4));
            p.setBrush(Qt::NoBrush);
            const qreal d = 30 + i * 14;
            p.drawArc(QRectF(25 - d / 2, 25 - d / 2, d, d), -50 * 16, 100 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        // The 34-pixel disc's centre is (26, 25); the handset's 28-pixel box is inset 3 on every
        // side inside it.
        p.drawEllipse(QRectF(9, 8, 34, 34));
        Handset(p, QRectF(12, 11, 28, 28), kTitle, -135);
        QFont big("Liberation Sans");
        big.setPixelSize(19);
        big.setBold(true);
        p.setFont(big);
        p.setPen(Qt::white);
        p.drawText(QRectF(52, 6, 186, 24), Qt::AlignLeft | Qt::AlignVCenter, "KORVEL QZV");
        // Latin letters in the skin's Latin font, Chinese in its CJK font.
        QFont small;
        small.setFamilies({"Liberation Sans", "WenQuanYi Micro Hei"});
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(QColor(0xCF, 0xDF, 0xF7));
        p.drawText(QRectF(53, 28, 186, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8("T47  SIP 软电话"));
    });
    for (bool hot : {false, true})
        Save(hot ? "help_hot.png" : "help_normal.png", 26, 26,
             [hot](QPainter& p, const QRectF& r) { RoundFace(p, r.adjusted(1, 1, -1, -1), kAccent, hot); });
}

void DrawDisplay() {
    Save("display.png", 270, 70, [](QPainter& p, const QRectF& r) {
        // Half-pixel inset as in KeyFace, so the 1-pixel frame is sharp.
        const QRectF f = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(QColor(0xB8, 0xC4, 0xD4), 1));
        p.setBrush(Vertical(f, QColor(0xF4, 0xF9, 0xFF), QColor(0xDD, 0xE8, 0xF5)));
        p.drawRoundedRect(f, 6, 6);
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        // The highlight starts and ends 6 pixels from the sides, where the radius-6 corners begin,
        // so it stays on the straight part of the top edge.
        p.drawLine(QPointF(6, 1.5), QPointF(r.width() - 6, 1.5));
    });
    // The recent-numbers box at the main window's first size; wider, the
    // layout stretches only the part between the rounded ends.
    for (bool hot : {false, true})
        Save(hot ? "combo_hot.png" : "combo_normal.png", 254, 26, [hot](QPainter& p, const QRectF& r) {
            const QRectF f = r.adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(hot ? kAccent : QColor(0xC3, 0xCD, 0xDA), 1));
            // The face is translucent (alpha 170, or 230 when hot), so the display behind it shows
            // through.
            p.setBrush(QColor(255, 255, 255, hot ? 230 : 170));
            p.drawRoundedRect(f, 4, 4);
            // The drop-down arrow is centred 16 pixels from the right end: at 254 x 26 that is
            // (238, 13), a triangle 10 wide and 6 high.
            const qreal x = r.width() - 16, y = r.height() / 2;
            p.setPen(Qt::NoPen);
            p.setBrush(hot ? kAccent : kGrey);
            p.drawPolygon(QPolygonF({QPointF(x - 5, y - 2.5), QPointF(x + 5, y - 2.5), QPointF(x, y + 3.5)}));
        });
}

void DrawLineButtons() {
    struct Look {
        const char* suffix;
        QColor colour;
    };
    // The suffix goes into the file names, giving iconbutton_hot.bmp, iconbutton_hot_do.bmp,
    // iconbutton_hot_con.bmp and the same for down.
    const Look looks[] = {{"", kAccent}, {"_do", kAmber}, {"_con", kGreen}};
    for (const Look& look : looks) {
        // "hot" is the look of a line that is not the current one, "down" of the current line.
        Save(
            QString("iconbutton_hot%1.bmp").arg(look.suffix), 30, 30,
            [&](QPainter& p, const QRectF& r) {
                // Only the look with an empty suffix is grey; the other two are tinted with their
                // colour and bordered in it.
                const bool idle = QString(look.suffix).isEmpty();
                KeyFace(p, r, Qt::white, idle ? QColor(0xE6, 0xEA, 0xF0) : look.colour.lighter(170),
                        idle ? QColor(0xB5, 0xBF, 0xCC) : look.colour, 5);
            },
            kBody);
        Save(
            QString("iconbutton_down%1.bmp").arg(look.suffix), 30, 30,
            [&](QPainter& p, const QRectF& r) {
                KeyFace(p, r, look.colour.lighter(185), look.colour.lighter(135), look.colour.darker(115), 5);
                // A 2-pixel ring just inside the border marks the current line more strongly than
                // the hot look.
                p.setPen(QPen(look.colour.darker(115), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
            },
            kBody);
    }
}

void DrawLevels() {
    Save("progress_bg.png", 130, 4, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD5, 0xDB, 0xE3));
        // A radius of 2 on a bar 4 high makes both ends fully round.
        p.drawRoundedRect(r, 2, 2);
    });
    Save("progress_fore.png", 130, 4, [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, kGreen);
        g.setColorAt(0.7, QColor(0xB8, 0xC9, 0x2E));
        g.setColorAt(1, kAmber);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 2, 2);
    });
    Save("slider_bg.png", 130, 16, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC9, 0xD1, 0xDC));
        // The track is 4 high and centred in the 16-pixel picture (y 6 to 10), leaving room above
        // and below for the 12-pixel thumb.
        p.drawRoundedRect(QRectF(r.left(), r.center().y() - 2, r.width(), 4), 2, 2);
    });
    Save("slider_fore.png", 130, 16, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(r.left(), r.center().y() - 2, r.width(), 4), 2, 2);
    });
    for (bool hot : {false, true})
        Save(hot ? "slider_thumb_hot.png" : "slider_thumb.png", 12, 12, [hot](QPainter& p, const QRectF& r) {
            p.setPen(QPen(hot ? kTitle : kAccent, 1.5));
            p.setBrush(Qt::white);
            // Inset by 1, the thumb is a 10-pixel circle, so its 1.5 pen stays within the picture.
            p.drawEllipse(r.adjusted(1, 1, -1, -1));
        });
    Save("mic.png", 18, 18, [](QPainter& p, const QRectF&) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey.darker(120));
        p.drawRoundedRect(QRectF(6.5, 1.5, 5, 9), 2.5, 2.5);
        p.setPen(QPen(kGrey.darker(120), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc from 200 to 340 degrees is the cradle under the capsule; the two lines are the
        // stand and its foot.
        p.drawArc(QRectF(4, 3.5, 10, 10), 200 * 16, 140 * 16);
        p.drawLine(QPointF(9, 13.5), QPointF(9, 16));
        p.drawLine(QPointF(6.5, 16.3), QPointF(11.5, 16.3));
    });
    Save("spk.png", 18, 18, [](QPainter& p, const QRectF&) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey.darker(120));
        p.drawPolygon(QPolygonF({QPointF(2, 6.5), QPointF(5.5, 6.5), QPointF(10, 2.5), QPointF(10, 15.5),
                                 QPointF(5.5, 11.5), QPointF(2, 11.5)}));
        p.setPen(QPen(kGrey.darker(120), 1.3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Two arcs facing right, one inside the other, are the sound leaving the speaker.
        p.drawArc(QRectF(8, 5, 6, 8), -50 * 16, 100 * 16);
        p.drawArc(QRectF(7, 2.5, 10, 13), -50 * 16, 100 * 16);
    });
}

void DrawCallButtons() {
    for (bool hot : {false, true}) {
        const QString sfx = hot ? "_hot" : "";
        Save("dial" + sfx + ".png", 50, 50, [hot](QPainter& p, const QRectF& r) {
            RoundFace(p, r, kGreen, hot);
            // The handset's box is 28 x 28 (inset 11 on each side of 50), turned -135 as on the
            // banner.
            Handset(p, r.adjusted(11, 11, -11, -11), Qt::white, -135);
        });
        Save("hang" + sfx + ".png", 50, 50, [hot](QPainter& p, const QRectF& r) {
            RoundFace(p, r, kRed, hot);
            // A 30 x 30 box shifted down by 2 (centre at 25, 27) with angle 0: the handset lies
            // flat with its pieces down, sitting low in the key.
            Handset(p, r.adjusted(10, 12, -10, -8), Qt::white, 0);
        });
        Save("his" + sfx + ".png", 32, 32, [hot](QPainter& p, const QRectF& r) {
            // The key face uses radius 7, and hot changes both its lower colour and its border.
            KeyFace(p, r, Qt::white, hot ? QColor(0xD6, 0xE6, 0xFB) : QColor(0xE8, 0xEC, 0xF2),
                    hot ? kAccent : QColor(0xB5, 0xBF, 0xCC), 7);
            // A clock face.
            const QRectF c(7.5, 7.5, 17, 17);
            p.setPen(QPen(kTitle, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c);
            p.setPen(QPen(kTitle, 1.8, Qt::SolidLine, Qt::RoundCap));
            // The clock's centre is (16, 16): the long hand points straight up, the short one to
            // (20, 18).
            p.drawLine(c.center(), c.center() + QPointF(0, -5.5));
            p.drawLine(c.center(), c.center() + QPointF(4, 2));
        });
        Save("addr" + sfx + ".png", 32, 32, [hot](QPainter& p, const QRectF& r) {
            KeyFace(p, r, Qt::white, hot ? QColor(0xD6, 0xE6, 0xFB) : QColor(0xE8, 0xEC, 0xF2),
                    hot ? kAccent : QColor(0xB5, 0xBF, 0xCC), 7);
            // A contact card: a head and shoulders on a page with a binding.
            p.setPen(QPen(kTitle, 1.6));
            p.setBrush(Qt::NoBrush);
            // The page spans x 9.5 to 24.5; the three binding strokes from 7.5 to 10 cross its
            // left edge.
            p.drawRoundedRect(QRectF(9.5, 7.5, 15, 18), 2, 2);
            p.setPen(QPen(kTitle, 2, Qt::SolidLine, Qt::RoundCap));
            for (qreal y : {11.0, 16.0, 21.0})
                p.drawLine(QPointF(7.5, y), QPointF(10, y));
            p.setPen(Qt::NoPen);
            p.setBrush(kTitle);
            p.drawEllipse(QRectF(14.5, 10.5, 5, 5));
            QPainterPath body;
            body.moveTo(12.5, 22);
            body.cubicTo(12.5, 16.5, 21.5, 16.5, 21.5, 22);
            body.closeSubpath();
            p.drawPath(body);
        });
    }
}

void DrawDialPad() {
    Save(
        "button_normal.bmp", 84, 35,
        [](QPainter& p, const QRectF& r) {
            // Dial pad keys are 84 x 35 with radius 6, each drawn over kBody like the line
            // buttons.
            KeyFace(p, r, Qt::white, QColor(0xE7, 0xEB, 0xF1), QColor(0xBC, 0xC6, 0xD3), 6);
        },
        kBody);
    Save(
        "button_hot.bmp", 84, 35,
        [](QPainter& p, const QRectF& r) {
            KeyFace(p, r, Qt::white, QColor(0xD9, 0xE8, 0xFB), kAccent.lighter(130), 6);
        },
        kBody);
    Save(
        "button_down.bmp", 84, 35,
        [](QPainter& p, const QRectF& r) {
            // The gradient is reversed, darker at the top and lighter at the bottom, so the
            // pressed key looks sunk.
            KeyFace(p, r, QColor(0xC8, 0xDA, 0xF3), QColor(0xE3, 0xED, 0xFA), kAccent, 6);
        },
        kBody);
}

void DrawRecordingAndStatus() {
    Save("rcd_stop.png", 18, 18, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kGrey.darker(110), 1.2));
        p.setBrush(Qt::white);
        p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed.darker(105));
        // A white disc with a small red dot, 7 pixels across after the 5.5 inset.
        p.drawEllipse(r.adjusted(5.5, 5.5, -5.5, -5.5));
    });
    Save("rcd_start.png", 18, 18, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kRed, 1.2));
        p.setBrush(QColor(0xFD, 0xE3, 0xE1));
        p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // A pink disc with a red square 6 pixels wide in its middle.
        p.drawRoundedRect(r.adjusted(6, 6, -6, -6), 1, 1);
    });
    auto dot = [](const QString& name, const QColor& colour, const std::function<void(QPainter&)>& mark) {
        // Save runs within dot's call, so the by-reference captures of name, colour and mark are
        // used before dot returns.
        Save(name, 14, 14, [&](QPainter& p, const QRectF& r) {
            p.setPen(QPen(colour.darker(125), 1));
            p.setBrush(Vertical(r, colour.lighter(130), colour));
            p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            mark(p);
        });
    };
    dot("reg_ok.png", kGreen, [](QPainter& p) {
        p.drawPolyline(QPolygonF({QPointF(4, 7.2), QPointF(6.2, 9.5), QPointF(10, 4.8)}));
    });
    dot("reg_do.png", kAmber, [](QPainter& p) {
        for (qreal x : {4.0, 7.0, 10.0})
            p.drawPoint(QPointF(x, 7));
    });
    dot("reg_info.png", kAccent, [](QPainter& p) {
        p.drawPoint(QPointF(7, 4));
        p.drawLine(QPointF(7, 6.5), QPointF(7, 10.5));
    });
    dot("reg_stop.png", kRed, [](QPainter& p) { p.drawLine(QPointF(4, 7), QPointF(10, 7)); });
}

} // namespace

int main(int argc, char** argv) {
    // DrawPictures creates the application, takes the output folder from the first argument and
    // only then runs these; each Save writes one file, and a file that cannot be written is
    // reported on stderr while the rest are still drawn.
    return DrawPictures(argc, argv, [] {
        DrawCaptionButtons();
        DrawBanner();
        DrawDisplay();
        DrawLineButtons();
        DrawLevels();
        DrawCallButtons();
        DrawDialPad();
        DrawRecordingAndStatus();
    });
}
