#include "text_render.h"

#include "markup.h"
#include "paint_manager.h"
#include "skin_archive.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

const QColor kLinkColor(0, 0, 255);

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
    doc.setDocumentMargin(0);
    QTextCursor cursor(&doc);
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

void DrawControlText(QPainter& painter, const QRect& rc, const QString& text, bool markup, const QFont& base,
                     const QColor& color, int align, const PaintManager* manager) {
    if (text.isEmpty() || rc.isEmpty())
        return;
    QTextDocument doc;
    BuildTextDocument(doc, text, markup, base, manager);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::Alignment(align & Qt::AlignHorizontal_Mask));
    doc.setDefaultTextOption(option);
    doc.setTextWidth(rc.width());
    const qreal height = doc.size().height();
    qreal y = rc.top();
    if (align & Qt::AlignVCenter)
        y = rc.top() + (rc.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        y = rc.bottom() + 1 - height;
    painter.save();
    painter.setClipRect(rc, Qt::IntersectClip);
    painter.translate(rc.left(), y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}
