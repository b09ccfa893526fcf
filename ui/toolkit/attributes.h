#pragma once

#include <QColor>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <utility>
#include <vector>

// Readers for the value forms of layout attributes. Malformed values give the
// empty value (invalid colour, zero rect) rather than failing.
QColor ParseColor(const QString& value);     // "#AARRGGBB", "#RRGGBB"
QMargins ParseMargins(const QString& value); // "l,t,r,b"; fewer numbers leave the rest 0
QRect ParseRect(const QString& value);       // "l,t,r,b" as corners
QSize ParseSize(const QString& value);       // "w,h"
bool ParseBool(const QString& value);        // "true"
int ParseInt(const QString& value, int fallback = 0);
// name="value" pairs, as in Default elements and attribute lists.
std::vector<std::pair<QString, QString>> ParseAttributeList(const QString& list);
