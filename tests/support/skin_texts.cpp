/*
 * Reads the label texts whose names start with "uistr_" out of a skin layout XML, and keeps the
 * main layout's table for the rest of the process.
 */
#include "skin_texts.h"

#include <QFile>
#include <QXmlStreamReader>

QHash<QString, QString> ReadSkinTexts(const QString& layoutPath) {
    QHash<QString, QString> texts;
    QFile file(layoutPath);
    // A missing or unreadable file gives an empty table, so every lookup then returns an empty
    // string.
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.attributes().value(QStringLiteral("name")).toString();
        // Any element counts, whatever its tag; when a name repeats, the later text wins.
        if (name.startsWith(QStringLiteral("uistr_")))
            texts.insert(name, xml.attributes().value(QStringLiteral("text")).toString());
    }
    return texts;
}

const QHash<QString, QString>& MainSkinTexts() {
    // Read once, on the first call, from the source tree path fixed at build time.
    static const QHash<QString, QString> texts =
        ReadSkinTexts(QStringLiteral(QZV_SOURCE_DIR "/resources/skin/duilib.xml"));
    return texts;
}
