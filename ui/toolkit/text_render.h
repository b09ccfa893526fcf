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

// Which end of a line too wide for its rectangle gives way to "…": the end
// (texts read from the start) or the start (numbers being typed, whose newest
// digits matter most).
enum class TextCut { End, Start };

// Where a control's text goes inside a rectangle, as DrawControlText draws it.
struct TextPlacement {
    QString shown;      // the text as drawn, without markup
    QRectF box;         // what the drawn lines cover
    qreal baseline = 0; // of the first line
    bool cut = false;   // a line was too wide and ends (or starts) in "…"
};

// Lays out a control's text for rc with the alignment flags: one line unless
// the text breaks lines itself; a line wider than rc is cut at the given end,
// where "…" takes the place of what was cut.
// A line of text sits on the baseline that plain text of its fonts would have
// in rc, whatever inline pictures make the line taller.
TextPlacement PlaceControlText(const QRect& rc, const QString& text, bool markup, const QFont& base,
                               int align, const PaintManager* manager, TextCut cut = TextCut::End);

// Draws a control's text into rc as PlaceControlText places it.
void DrawControlText(QPainter& painter, const QRect& rc, const QString& text, bool markup, const QFont& base,
                     const QColor& color, int align, const PaintManager* manager, TextCut cut = TextCut::End);
