#include "history_query.h"

#include "database.h"

#include <string>

namespace {

constexpr long long kTypeOutgoing = 1;
constexpr long long kTypeIncoming = 2;
constexpr long long kAnsweredConnected = 1;

// Each history row looks its number up in the address book three times
// (through the index on addr.phone) instead of comparing it with every
// contact.
const std::string kSelect =
    "select history.id as id,history.type as type,answered,length,number,time,name from history "
    "left join addr on addr.phone in "
    "(history.number,substr(history.number,2,30),substr(history.number,3,30)) ";
const std::string kOrder = "order by history.id desc,addr.id";

} // namespace

int QueryHistory(HistoryCategory category, const std::function<void(const DbRow&)>& onRow) {
    switch (category) {
    case HistoryCategory::All:
        return DbQuery((kSelect + kOrder).c_str(), {}, onRow);
    case HistoryCategory::Dialed:
        return DbQuery((kSelect + "where history.type=? " + kOrder).c_str(), {kTypeOutgoing}, onRow);
    case HistoryCategory::Missed:
        return DbQuery((kSelect + "where history.type=? and answered!=? " + kOrder).c_str(),
                       {kTypeIncoming, kAnsweredConnected}, onRow);
    case HistoryCategory::Answered:
        return DbQuery((kSelect + "where history.type=? and answered=? " + kOrder).c_str(),
                       {kTypeIncoming, kAnsweredConnected}, onRow);
    }
    return 0;
}
