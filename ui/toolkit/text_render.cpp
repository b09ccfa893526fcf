/*
 * Lays out and draws a control's text inside a rectangle. Plain single-line text is elided and
 * measured with font metrics and drawn directly. Text with line breaks or markup is built into a
 * QTextDocument from markup runs: formatted text, block breaks, transparent spacers and skin
 * pictures. Each over-wide block is then cut to the width with an ellipsis at the chosen end, and
 * the result is aligned. PlaceControlText and DrawControlText run the same layout functions, so
 * the reported box and baseline match what is drawn.
 */
#include "text_render.h"

#include "markup.h"
#include "paint_manager.h"
#include "skin_archive.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>

#include <cmath>

namespace {

const QColor kLinkColor(0, 0, 255);

// Uses the manager's font when the run names an index and a manager is given, otherwise the base
// font. Bold and link underline are layered on top, and links get kLinkColor.
QTextCharFormat RunFormat(const MarkupRun& run, const QFont& base, const PaintManager* manager) {
    QTextCharFormat format;
    QFont font = (run.font >= 0 && manager) ? manager->GetFont(run.font) : base;
    if (run.bold)
        font.setBold(true);
    if (run.link)
        font.setUnderline(true);
    format.setFont(font);
    if (run.link)
        format.setForeground(kLinkColor);
    return format;
}

} // namespace

void BuildTextDocument(QTextDocument& doc, const QString& text, bool markup, const QFont& base,
                       const PaintManager* manager) {
    doc.clear();
    doc.setDefaultFont(base);
    // Zero margin puts the first line at the document's corner, which LayOutText positions in the
    // rectangle.
    doc.setDocumentMargin(0);
    QTextCursor cursor(&doc);
    // Plain text: CRLF becomes LF, and the cursor turns each newline into a new block.
    if (!markup) {
        QString t = text;
        t.replace("\r\n", "\n");
        cursor.insertText(t);
        return;
    }
    for (const MarkupRun& run : ParseMarkup(text)) {
        const QTextCharFormat format = RunFormat(run, base, manager);
        switch (run.kind) {
        case MarkupRun::Text: {
            QString t = run.text;
            t.replace("\r\n", "\n");
            cursor.insertText(t, format);
            break;
        }
        case MarkupRun::Break:
            cursor.insertBlock();
            break;
        // A gap is a transparent 1×1 picture stretched to run.pixels wide. Zero or negative widths
        // add nothing, and every gap shares the one resource.
        case MarkupRun::Gap: {
            if (run.pixels <= 0)
                break;
            const QUrl url(QStringLiteral("gap"));
            QImage gap(1, 1, QImage::Format_ARGB32);
            gap.fill(Qt::transparent);
            doc.addResource(QTextDocument::ImageResource, url, gap);
            QTextImageFormat image;
            image.setName(url.toString());
            image.setWidth(run.pixels);
            image.setHeight(1);
            cursor.insertImage(image);
            break;
        }
        // Pictures that fail to load are skipped. Each is registered under "skin:" plus its name
        // and centred vertically on the line.
        case MarkupRun::Image: {
            const QImage picture = LoadSkinImage(run.text);
            if (picture.isNull())
                break;
            const QUrl url(QStringLiteral("skin:") + run.text);
            doc.addResource(QTextDocument::ImageResource, url, picture);
            QTextImageFormat image;
            image.setName(url.toString());
            image.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertImage(image);
            break;
        }
        }
    }
}

namespace {

const QChar kEllipsis(0x2026);

qreal FirstLineWidth(QTextDocument& doc, int blockNumber) {
    // Asking the size forces layout, so the block has lines. With NoWrap the first line holds the
    // whole block; a block without lines gives 0.
    doc.size(); // lays the document out
    const QTextBlock block = doc.findBlockByNumber(blockNumber);
    const QTextLayout* layout = block.layout();
    return layout && layout->lineCount() > 0 ? layout->lineAt(0).naturalTextWidth() : 0;
}

// The format that an ellipsis takes from the character before the cursor:
// its font, never an inline picture's.
QTextCharFormat EllipsisFormat(const QTextCursor& cursor) {
    // A cursor's char format is that of the character before it; a picture's format is replaced by
    // a plain one carrying only its font.
    QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat()) {
        const QFont font = format.font();
        format = QTextCharFormat();
        format.setFont(font);
    }
    return format;
}

// Cuts one block so that it fits width, ending it in "…" in the format of the
// last character kept.
void CutBlockEnd(QTextDocument& doc, int blockNumber, qreal width) {
    // The character under x = width and everything after it are replaced by "…". Characters before
    // the ellipsis are then removed one at a time until the block fits, stopping when the ellipsis
    // is first. Each loop pass steps before the ellipsis, deletes the previous character, then
    // steps back past the ellipsis.
    QTextBlock block = doc.findBlockByNumber(blockNumber);
    const QTextLine line = block.layout()->lineAt(0);
    const int keep = qMax(0, line.xToCursor(width, QTextLine::CursorOnCharacter));
    QTextCursor cursor(&doc);
    cursor.setPosition(block.position() + keep);
    const QTextCharFormat format = EllipsisFormat(cursor);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QString(kEllipsis), format);
    // Drop characters before the ellipsis until it fits too.
    while (FirstLineWidth(doc, blockNumber) > width) {
        cursor.movePosition(QTextCursor::PreviousCharacter); // before the ellipsis
        if (cursor.positionInBlock() == 0)
            break;
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::NextCharacter);
    }
}

// Cuts one block so that it fits width, starting it with "…" in the format of
// the first character kept.
void CutBlockStart(QTextDocument& doc, int blockNumber, qreal width) {
    // drop is the character under x = natural width - width, so about the last width pixels stay.
    // For example, natural 250 and width 100 look at x 150. The format comes from position drop +
    // 1, whose preceding character is the first kept, capped at the block end.
    QTextBlock block = doc.findBlockByNumber(blockNumber);
    const QTextLine line = block.layout()->lineAt(0);
    const int drop = qMax(0, line.xToCursor(line.naturalTextWidth() - width, QTextLine::CursorOnCharacter));
    QTextCursor cursor(&doc);
    cursor.setPosition(block.position() + qMin(drop + 1, block.length() - 1));
    const QTextCharFormat format = EllipsisFormat(cursor);
    cursor.setPosition(block.position());
    cursor.setPosition(block.position() + drop, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QString(kEllipsis), format);
    // Drop characters after the ellipsis until it fits too.
    while (FirstLineWidth(doc, blockNumber) > width && !cursor.atBlockEnd()) {
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// Where a line of text whose fonts reach ascent above and descent below the
// baseline puts its baseline in rc.
qreal Baseline(const QRect& rc, qreal ascent, qreal descent, int align) {
    // Top and bottom flags win over centring, which is the default. Centred example: top 0, height
    // 30, ascent 16, descent 4 gives 0 + (30 - 20) / 2 + 16 = 21.
    if (align & Qt::AlignTop)
        return std::round(rc.top() + ascent);
    if (align & Qt::AlignBottom)
        return std::round(rc.bottom() + 1 - descent);
    return std::round(rc.top() + (rc.height() - ascent - descent) / 2 + ascent);
}

// Plain text on one line, the common case, is drawn without a document.
struct PlainLine {
    QString shown;
    QPointF start; // on the baseline
    qreal width = 0;
    qreal ascent = 0, descent = 0;
    bool cut = false;
};

// Markup and any of the four line-break characters send the text through a document.
bool IsPlainLine(const QString& text, bool markup) {
    if (markup)
        return false;
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return true;
}

PlainLine LayOutPlainLine(const QRect& rc, const QString& text, const QFont& font, int align, TextCut cut) {
    const QFontMetricsF metrics(font);
    PlainLine line;
    line.shown = metrics.elidedText(text, cut == TextCut::Start ? Qt::ElideLeft : Qt::ElideRight, rc.width());
    line.cut = line.shown != text;
    line.width = metrics.horizontalAdvance(line.shown);
    line.ascent = metrics.ascent();
    line.descent = metrics.descent();
    qreal x = rc.left();
    if (align & Qt::AlignRight)
        x = rc.left() + rc.width() - line.width;
    else if (align & Qt::AlignHCenter)
        x = rc.left() + (rc.width() - line.width) / 2;
    line.start = QPointF(x, Baseline(rc, line.ascent, line.descent, align));
    return line;
}

// Builds the document that is drawn: every line cut to rc's width, then
// aligned. Returns where its top left corner goes and whether a line was cut.
QPointF LayOutText(QTextDocument& doc, const QRect& rc, const QString& text, bool markup, const QFont& base,
                   int align, const PaintManager* manager, TextCut cutAt, bool* cut) {
    BuildTextDocument(doc, text, markup, base, manager);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    // NoWrap keeps each block one line so its width can be compared with rc. The text width gives
    // alignment a span to align within.
    doc.setTextWidth(rc.width());
    *cut = false;
    for (int i = 0; i < doc.blockCount(); ++i) {
        if (FirstLineWidth(doc, i) > rc.width()) {
            if (cutAt == TextCut::Start)
                CutBlockStart(doc, i, rc.width());
            else
                CutBlockEnd(doc, i, rc.width());
            *cut = true;
        }
    }
    // Only the horizontal bits go to the document; vertical placement is done through the returned
    // origin.
    option.setAlignment(Qt::Alignment(align & Qt::AlignHorizontal_Mask));
    doc.setDefaultTextOption(option);
    const qreal height = doc.size().height();

    // One line: place its baseline where plain text of its fonts would sit.
    const QTextBlock first = doc.firstBlock();
    const QTextLayout* layout = first.layout();
    // A single line is placed by the ascent and descent of its text fragments alone, so a tall
    // inline picture does not move the text. For example, a wanted baseline of 21 and a line
    // baseline of 24 in the document give an origin y of -3. A line of pictures only has ascent 0
    // and falls through.
    if (doc.blockCount() == 1 && layout && layout->lineCount() == 1) {
        qreal ascent = 0, descent = 0;
        for (auto it = first.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                continue;
            const QFontMetricsF metrics(format.font());
            ascent = qMax(ascent, metrics.ascent());
            descent = qMax(descent, metrics.descent());
        }
        if (ascent > 0) {
            const QTextLine line = layout->lineAt(0);
            const qreal lineBaseline = layout->position().y() + line.y() + line.ascent();
            return QPointF(rc.left(), Baseline(rc, ascent, descent, align) - lineBaseline);
        }
    }
    // Several lines move as one block: top unless AlignVCenter or AlignBottom is set. With no
    // vertical flag they start at the top, while a single line is centred by Baseline.
    qreal y = rc.top();
    if (align & Qt::AlignVCenter)
        y = rc.top() + (rc.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        y = rc.bottom() + 1 - height;
    return QPointF(rc.left(), y);
}

} // namespace

TextPlacement PlaceControlText(const QRect& rc, const QString& text, bool markup, const QFont& base,
                               int align, const PaintManager* manager, TextCut cut) {
    TextPlacement placement;
    // An empty text or rectangle returns the default placement: nothing shown, null box, baseline
    // 0, not cut.
    if (text.isEmpty() || rc.isEmpty())
        return placement;
    if (IsPlainLine(text, markup)) {
        const PlainLine line = LayOutPlainLine(rc, text, base, align, cut);
        placement.shown = line.shown;
        placement.cut = line.cut;
        placement.baseline = line.start.y();
        // The plain box spans the line's advance and its ascent plus descent around the baseline.
        placement.box =
            QRectF(line.start.x(), line.start.y() - line.ascent, line.width, line.ascent + line.descent);
        return placement;
    }
    QTextDocument doc;
    const QPointF origin = LayOutText(doc, rc, text, markup, base, align, manager, cut, &placement.cut);
    placement.shown = doc.toPlainText();
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QPointF at = origin + layout->position();
            const QRectF covered(at.x() + line.x(), at.y() + line.y(), line.naturalTextWidth(),
                                 line.height());
            // The first line's rectangle starts the union.
            placement.box = placement.box.isNull() ? covered : placement.box.united(covered);
            if (first)
                placement.baseline = at.y() + line.y() + line.ascent();
            first = false;
        }
    }
    return placement;
}

void DrawControlText(QPainter& painter, const QRect& rc, const QString& text, bool markup, const QFont& base,
                     const QColor& color, int align, const PaintManager* manager, TextCut cut) {
    // Both branches clip to rc. The document is drawn at the origin LayOutText returned, with
    // color as the text colour for runs that set no colour of their own.
    if (text.isEmpty() || rc.isEmpty())
        return;
    if (IsPlainLine(text, markup)) {
        const PlainLine line = LayOutPlainLine(rc, text, base, align, cut);
        painter.save();
        painter.setClipRect(rc, Qt::IntersectClip);
        painter.setFont(base);
        painter.setPen(color);
        painter.drawText(line.start, line.shown);
        painter.restore();
        return;
    }
    QTextDocument doc;
    bool wasCut = false;
    const QPointF origin = LayOutText(doc, rc, text, markup, base, align, manager, cut, &wasCut);
    painter.save();
    painter.setClipRect(rc, Qt::IntersectClip);
    painter.translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}
