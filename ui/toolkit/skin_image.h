#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QString>

class QPainter;

// A picture setting: a bare file name or the attribute form
// "file='x.png' source='l,t,r,b' dest='l,t,r,b' corner='l,t,r,b' mask='#FFFF00FF'
//  fade='150' xtiled='true' ytiled='true'".
struct ImageSpec {
    QString file;
    QRect source; // part of the picture; empty = all of it
    QRect dest;   // where in the control; empty = the whole control
    QMargins corner;
    QColor mask;
    int fade = 255;
    bool xTiled = false;
    bool yTiled = false;
};

ImageSpec ParseImageSpec(const QString& value);

// Draws the picture into the control rectangle rc. False when it cannot be
// read from the skin archive (nothing is drawn).
bool DrawSkinImage(QPainter& painter, const QRect& rc, const QString& value);
bool DrawSkinImage(QPainter& painter, const QRect& rc, const ImageSpec& spec);

// The pictures of a control that the pointer and the keyboard act on:
// normalimage, hotimage, pushedimage, focusedimage and disabledimage.
struct StateImages {
    QString normal, hot, pushed, focused, disabled;

    // Takes the attribute when it names one of them; false for other names.
    bool SetAttribute(const QString& name, const QString& value);
    bool IsEmpty() const;
    // The picture of that state, the first of disabled, pushed, hot and
    // focused that holds; the normal one where the layout gives none for it.
    QString For(bool enabled, bool pushed, bool hot, bool focused) const;
};
