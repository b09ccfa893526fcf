/*
 * Reads UI texts as the text of a named control in a window's layout, by default the main one, and
 * puts a value into a skin pattern's first "%s" or "%d".
 */
#include "ui_string.h"

#include "control.h"

#include <QDebug>

QString UiString(const PaintManager* manager, const QString& name) {
    const Control* label = manager ? manager->FindControl(name) : nullptr;
    if (!label) {
        qWarning("ui text %s is missing from the layout", qPrintable(name));
        return {};
    }
    return label->GetText();
}

QString MainUiString(const char* name) {
    return UiString(g_mainPaintManager, QString::fromUtf8(name));
}

// Whichever placeholder comes first is replaced: "%d of %s" with "7" gives "7 of %s".
QString FormatUiPattern(const QString& pattern, const QString& value) {
    const qsizetype s = pattern.indexOf(QLatin1String("%s"));
    const qsizetype d = pattern.indexOf(QLatin1String("%d"));
    qsizetype at = -1;
    if (s >= 0 && (d < 0 || s < d))
        at = s;
    else if (d >= 0)
        at = d;
    if (at < 0)
        return pattern;
    QString out = pattern;
    out.replace(at, 2, value);
    return out;
}

QString FormatUiPattern(const QString& pattern, long long value) {
    return FormatUiPattern(pattern, QString::number(value));
}
