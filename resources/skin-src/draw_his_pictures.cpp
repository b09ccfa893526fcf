// Draws the pictures of the call history window's skin into the folder given
// as the first argument. Run through draw_his_pictures.sh; the results are
// committed in resources/skin/ so the build itself needs no drawing step.

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <functional>

namespace {

QString g_outDir;

const QColor kAccent(0x2A, 0x6F, 0xDB);
const QColor kGreen(0x2E, 0xA0, 0x4F);
const QColor kRed(0xD9, 0x3A, 0x33);
const QColor kAmber(0xF0, 0x9A, 0x1E);

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Pictures keep their alpha channel.
QImage Draw(int w, int h, const Painter& paint) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, w, h));
    p.end();
    return img;
}

void Write(const QImage& img, const QString& name) {
    const QString path = g_outDir + QLatin1Char('/') + name;
    if (!img.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void SavePng(const QString& name, int w, int h, const Painter& paint) {
    Write(Draw(w, h, paint), name);
}

QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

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
    SavePng("out.png", 16, 16, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, false); });
    SavePng("in.png", 16, 16, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, true); });
    SavePng("callout.png", 32, 32, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, false); });
    SavePng("callin.png", 32, 32, [](QPainter& p, const QRectF& r) { DirectionMark(p, r, true); });

    SavePng("call_answered.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kGreen, [](QPainter& q) {
            q.drawPolyline(QPolygonF() << QPointF(4.5, 8.5) << QPointF(7, 11) << QPointF(11.5, 5.5));
        });
    });
    SavePng("call_missed.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kAmber, [](QPainter& q) {
            q.drawLine(QPointF(8, 4.5), QPointF(8, 9));
            q.drawPoint(QPointF(8, 11.5));
        });
    });
    SavePng("call_tone.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kAccent, [](QPainter& q) {
            q.drawArc(QRectF(3.5, 3.5, 9, 9), 45 * 16, -90 * 16);
            q.drawArc(QRectF(6, 6, 4, 4), 45 * 16, -90 * 16);
            q.drawPoint(QPointF(6.5, 8));
        });
    });
    SavePng("call_failed.png", 16, 16, [](QPainter& p, const QRectF& r) {
        StateMark(p, r, kRed, [](QPainter& q) {
            q.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            q.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 5.5));
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    DrawAll();
    return 0;
}
