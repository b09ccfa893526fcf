/*
 * Turns layout attribute strings into Qt values: colours, comma-separated number lists read as
 * margins, rectangles or sizes, booleans, integers, and quoted name/value lists. Bad input yields
 * empty or zero values instead of errors.
 */
#include "attributes.h"

#include <QStringList>

namespace {
// Keeps one entry per comma-separated part, with 0 for any part that is not a number, so positions
// stay fixed, e.g. "1,x,3" gives {1,0,3}.
std::vector<int> Numbers(const QString& value) {
    std::vector<int> out;
    for (const QString& part : value.split(',')) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        out.push_back(ok ? n : 0);
    }
    return out;
}
} // namespace

QColor ParseColor(const QString& value) {
    QString v = value.trimmed();
    // A "0x" prefix is read like '#', e.g. "0x80FF0000" becomes "#80FF0000".
    if (v.startsWith("0x", Qt::CaseInsensitive))
        v = '#' + v.mid(2);
    if (!v.startsWith('#'))
        return {};
    bool ok = false;
    const uint argb = v.mid(1).toUInt(&ok, 16);
    if (!ok)
        return {};
    // Seven characters means six hex digits with no alpha, so it is made opaque: "#FF0000" is
    // opaque red. Nine characters carry alpha first: "#80FF0000" is half-transparent red. Any
    // other length, e.g. "#FFF", gives an invalid colour.
    if (v.size() == 7)
        return QColor::fromRgb(0xFF000000u | argb);
    if (v.size() == 9)
        return QColor::fromRgba(argb);
    return {};
}

QMargins ParseMargins(const QString& value) {
    auto n = Numbers(value);
    n.resize(4, 0);
    return {n[0], n[1], n[2], n[3]};
}

QRect ParseRect(const QString& value) {
    auto n = Numbers(value);
    n.resize(4, 0);
    // The numbers are corners, so "10,20,110,70" gives position (10,20) and size 100x50.
    return QRect(QPoint(n[0], n[1]), QSize(n[2] - n[0], n[3] - n[1]));
}

QSize ParseSize(const QString& value) {
    auto n = Numbers(value);
    n.resize(2, 0);
    return {n[0], n[1]};
}

bool ParseBool(const QString& value) {
    // Any text but a case-insensitive "true" is false, including an empty value.
    return value.trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

int ParseInt(const QString& value, int fallback) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Reads name="value" or name='value' pairs with no escapes, e.g. a="1" b='x y'. It stops at the
// first malformed pair, such as one missing '=' or its closing quote, and keeps the pairs read
// before it.
std::vector<std::pair<QString, QString>> ParseAttributeList(const QString& list) {
    std::vector<std::pair<QString, QString>> out;
    qsizetype i = 0;
    const qsizetype n = list.size();
    while (i < n) {
        while (i < n && list[i].isSpace())
            ++i;
        const qsizetype nameStart = i;
        while (i < n && list[i] != '=' && !list[i].isSpace())
            ++i;
        const QString name = list.mid(nameStart, i - nameStart);
        while (i < n && list[i].isSpace())
            ++i;
        if (name.isEmpty() || i >= n || list[i] != '=')
            break;
        ++i;
        while (i < n && list[i].isSpace())
            ++i;
        if (i >= n || (list[i] != '"' && list[i] != '\''))
            break;
        const QChar quote = list[i++];
        const qsizetype end = list.indexOf(quote, i);
        if (end < 0)
            break;
        out.emplace_back(name, list.mid(i, end - i));
        i = end + 1;
    }
    return out;
}
