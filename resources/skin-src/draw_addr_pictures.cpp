// Draws the pictures of the address book window's skin (and the list header
// and radio button pictures other dialogs may share) into the folder given as
// the first argument. Run through draw_addr_pictures.sh; the results are
// committed in resources/skin/.

#include "draw_common.h"

#include <QPainterPath>

namespace {

// A person's head and shoulders inside r.
void Person(QPainter& p, const QRectF& r, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal s = r.width();
    p.drawEllipse(QRectF(r.left() + s * 0.3, r.top(), s * 0.4, s * 0.4));
    QPainterPath body;
    body.moveTo(r.left(), r.bottom());
    body.cubicTo(r.left(), r.top() + s * 0.45, r.right(), r.top() + s * 0.45, r.right(), r.bottom());
    body.closeSubpath();
    p.drawPath(body);
}

void DrawToolBar() {
    // A contact card with a plus: new contact. The layout shifts it by a pixel
    // when hot, so it keeps clear of its right and bottom edges.
    Save("new_addr.png", 32, 32, [](QPainter& p, const QRectF&) {
        const QRectF card(3.5, 5.5, 22, 20);
        p.setPen(QPen(kTitle, 1));
        p.setBrush(Vertical(card, Qt::white, QColor(0xE4, 0xEC, 0xF7)));
        p.drawRoundedRect(card, 3, 3);
        Person(p, QRectF(7, 9, 11, 13), kAccent);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(17, 16, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(22.5, 18.5, 2, 8));
        p.drawRect(QRectF(19.5, 21.5, 8, 2));
    });
    // A magnifying glass.
    Save("search.png", 32, 32, [](QPainter& p, const QRectF&) {
        p.setPen(QPen(kTitle, 2.5));
        p.setBrush(QColor(0xE4, 0xEC, 0xF7));
        p.drawEllipse(QRectF(6, 6, 14, 14));
        p.setPen(QPen(kTitle, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(19, 19), QPointF(25, 25));
    });
}

// The list's column headers and the line between two of them.
void DrawListHeader() {
    const char* names[] = {"headerctrl_normal.bmp", "headerctrl_hot.bmp", "headerctrl_down.bmp"};
    const QColor tops[] = {QColor(0xFA, 0xFB, 0xFD), QColor(0xEE, 0xF6, 0xFD), QColor(0xD8, 0xE6, 0xF5)};
    const QColor bottoms[] = {QColor(0xE4, 0xE9, 0xF0), QColor(0xD6, 0xE8, 0xF8), QColor(0xC6, 0xD8, 0xEE)};
    for (int s = 0; s < 3; ++s)
        Save(
            names[s], 40, 24,
            [&, s](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing, false);
                p.fillRect(r, Vertical(r, tops[s], bottoms[s]));
                p.setPen(QColor(0xC3, 0xCD, 0xDA));
                p.drawLine(QPointF(0, r.height() - 1), QPointF(r.width(), r.height() - 1));
            },
            kBody);
    Save(
        "Headerctrl_Sperator.bmp", 2, 24,
        [](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRectF(0, 3, 1, r.height() - 6), QColor(0xC3, 0xCD, 0xDA));
            p.fillRect(QRectF(1, 3, 1, r.height() - 6), Qt::white);
        },
        QColor(0xEE, 0xF1, 0xF5));
}

// Radio buttons, 15 x 15, drawn over the dialog's body colour.
void DrawRadioButtons() {
    auto face = [](QPainter& p, bool hot, bool selected) {
        p.setPen(QPen(hot || selected ? kAccent : kGrey, 1));
        p.setBrush(hot ? QColor(0xEE, 0xF6, 0xFD) : Qt::white);
        p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawEllipse(QRectF(4, 4, 7, 7));
        }
    };
    Save(
        "radiobtn_nor.bmp", 15, 15, [&](QPainter& p, const QRectF&) { face(p, false, false); }, kBody);
    Save(
        "radiobtn_hot.bmp", 15, 15, [&](QPainter& p, const QRectF&) { face(p, true, false); }, kBody);
    Save(
        "radiobtn_hot_select.bmp", 15, 15, [&](QPainter& p, const QRectF&) { face(p, true, true); }, kBody);
}

// The pictures before a contact's number: an inside extension (a desk phone)
// and an outside number (a globe).
void DrawNumberKinds() {
    Save("num_in.png", 16, 16, [](QPainter& p, const QRectF&) {
        p.setPen(QPen(kGreen.darker(130), 1));
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 8), 2, 2);
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 4), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(4 + i * 3, 9, 2, 2));
    });
    Save("num_out.png", 16, 16, [](QPainter& p, const QRectF&) {
        const QRectF globe(1.5, 1.5, 13, 13);
        p.setPen(QPen(kAmber.darker(140), 1));
        p.setBrush(kAmber);
        p.drawEllipse(globe);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
    });
}

} // namespace

int main(int argc, char** argv) {
    return DrawPictures(argc, argv, [] {
        DrawToolBar();
        DrawListHeader();
        DrawRadioButtons();
        DrawNumberKinds();
    });
}
