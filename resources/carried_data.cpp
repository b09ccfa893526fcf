/*
 * Returns a carried file's bytes from the :/carried/ resources, or empty bytes when it cannot be
 * opened.
 */
#include "carried_data.h"

#include <QFile>
#include <QString>

QByteArray CarriedData(const char* name) {
    QFile file(QStringLiteral(":/carried/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
