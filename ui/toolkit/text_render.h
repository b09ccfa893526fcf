#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class PaintManager;
class QPainter;
class QTextDocument;

// Fills doc with a control's text: as it stands, or read as markup with the
// window's fonts and the skin's pictures.
void BuildTextDocument(QTextDocument& doc, const QString& text, bool markup, const QFont& base,
                       const PaintManager* manager);

// Draws a control's text into rc with the alignment flags (one line unless the
// text breaks lines itself).
void DrawControlText(QPainter& painter, const QRect& rc, const QString& text, bool markup, const QFont& base,
                     const QColor& color, int align, const PaintManager* manager);
