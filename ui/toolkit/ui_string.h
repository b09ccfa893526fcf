#pragma once

#include <QString>

// Text of a hidden "uistr_" label of the main layout. A missing label (or no
// main window yet) gives an empty text and a log line.
QString MainUiString(const char* name);

// The same lookup in any window's tree.
class PaintManager;
QString UiString(const PaintManager* manager, const QString& name);

// Skin texts are patterns with at most one "%s" or "%d". These put the value
// in place of the first such placeholder; everything else stays as it stands
// (never hand a skin text to printf).
QString FormatUiPattern(const QString& pattern, const QString& value);
QString FormatUiPattern(const QString& pattern, long long value);
