// Draws the pictures of the call history window's skin into the folder given
// as the first argument. Run through draw_his_pictures.sh; the results are
// committed in resources/skin/ so the build itself needs no drawing step.

#include "draw_common.h"

#include <QPainterPath>
#include <QPolygonF>

namespace {

// A handset pointing along the call's direction, with an arrow.
void DirectionMark(QPainter& p, const QRectF& r, bool incoming) {
    const qreal s = r.width() / 16.0;
    const QColor colour = incoming ? kGreen : kAccent;
    QPainterPath handset;
    handset.moveTo(2.5 * s, 6.0 * s);
    handset.cubicTo(2.5 * s, 10.5 * s, 6.0 * s, 14.0 * s, 10.5 * s, 14.0 * s);
    p.setPen(QPen(colour.darker(115), 3.0 * s, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(handset);
    // The arrow points out of the corner for outgoing calls, into it for incoming.
    const QPointF far(14.0 * s, 2.0 * s), near(8.0 * s, 8.0 * s);
    const QPointF tip = incoming ? near : far;
    const QPointF tail = incoming ? far : near;
    p.setPen(QPen(colour, 1.8 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(tail, tip);
    const QPointF back = incoming ? QPointF(1, -1) : QPointF(-1, 1);
    const qreal head = 4.0 * s;
    p.drawLine(tip, tip + QPointF(back.x() * head, 0));
    p.drawLine(tip, tip + QPointF(0, back.y() * head));
}

// Call-state marks, 16 x 16.
void StateMark(QPainter& p, const QRectF& r, const QColor& colour,
               const std::function<void(QPainter&)>& glyph) {
    const QRectF disc = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(Vertical(disc, colour.lighter(130), colour));
    p.drawEllipse(disc);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    glyph(p);
}

void DrawAll() {
    Save("out.png", 16, 16, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, false); });
    Save("in.png", 16, 16, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, true); });
    Save("callout.png", 32, 32, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, false); });
    Save("callin.png", 32, 32, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, true); });

    Save("call_answered.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kGreen, [](QPainter& q) {
            q.drawPolyline(QPolygonF() << QPointF(4.5, 8.5) << QPointF(7, 11) << QPointF(11.5, 5.5));
        });
    });
    Save("call_missed.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kAmber, [](QPainter& q) {
            q.drawLine(QPointF(8, 4.5), QPointF(8, 9));
            q.drawPoint(QPointF(8, 11.5));
        });
    });
    Save("call_tone.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kAccent, [](QPainter& q) {
            q.drawArc(QRectF(3.5, 3.5, 9, 9), 45 * 16, -90 * 16);
            q.drawArc(QRectF(6, 6, 4, 4), 45 * 16, -90 * 16);
            q.drawPoint(QPointF(6.5, 8));
        });
    });
    Save("call_failed.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kRed, [](QPainter& q) {
            q.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            q.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 5.5));
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    return DrawPictures(argc, argv, [] { DrawAll(); });
}
