#pragma once

#include <functional>

class DbRow;

// The call history window's categories.
enum class HistoryCategory { All, Dialed, Missed, Answered };

// Reads the history rows of a category, newest first, each with the name of
// every contact whose phone is the row's number, or that number without its
// first one or two characters (an outside-line prefix such as "*9"): a row
// matching two contacts comes twice, in contact order, and a row matching none
// once with a NULL name. Columns: id, type, answered, length, number, time,
// name. Returns the number of rows.
int QueryHistory(HistoryCategory category, const std::function<void(const DbRow&)>& onRow);
