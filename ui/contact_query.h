#pragma once

#include <QString>
#include <functional>
#include <optional>

class DbRow;

// Orders of the address book list, each descending.
enum ContactSort { kContactsById = 0, kContactsByName = 1, kContactsByNumber = 2, kContactsByLastCall = 3 };

// Reads one row per contact name: of the contacts sharing a name (and matching
// the filter) the one with the highest id, with the time of its newest call.
// A call is the contact's when the history number is its phone, or that phone
// behind one or two extra leading characters (an outside-line prefix such as
// "*9"); a contact never called has a NULL time. The filter, when given, keeps
// the contacts whose name or phone holds it anywhere, taken literally. Rows
// that tie in the sort key come in name order. Columns: id, name, phone, type,
// time. Returns the number of rows.
int QueryContacts(int sort, const std::optional<QString>& filter,
                  const std::function<void(const DbRow&)>& onRow);
