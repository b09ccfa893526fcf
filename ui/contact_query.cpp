#include "contact_query.h"

#include "database.h"
#include "text_helpers.h"

#include <string>

namespace {

// Every call finds its contacts through the index on addr.phone, and each
// contact keeps its newest call; the newest contact of each name stands for
// the name.
constexpr char kNewestCalls[] =
    "with last(contact,call) as (select addr.id,max(history.id) from history join addr "
    "on addr.phone in (history.number,substr(history.number,2,30),substr(history.number,3,30)) "
    "group by addr.id),"
    "chosen(id) as (select max(id) from addr ";
// The search text is bound to ?1 with its LIKE wildcards escaped.
constexpr char kFilter[] = "where phone like ?1 escape '\\' or name like ?1 escape '\\' ";
constexpr char kRows[] = "group by name) "
                         "select addr.id as id,name,phone,addr.type as type,history.time as time "
                         "from chosen join addr on addr.id=chosen.id "
                         "left join last on last.contact=addr.id left join history on history.id=last.call ";

const char* OrderClause(int sort) {
    switch (sort) {
    case kContactsById:
        return "order by id desc";
    case kContactsByName:
        return "order by name desc";
    case kContactsByNumber:
        return "order by phone desc,name";
    case kContactsByLastCall:
        return "order by time desc,name";
    default:
        return "order by name";
    }
}

// "%text%" for LIKE, with the text's own "%", "_" and "\" matching themselves.
std::string LikeAnywhere(const QString& text) {
    std::string pattern = "%";
    for (char c : WideToUtf8(text)) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

} // namespace

int QueryContacts(int sort, const std::optional<QString>& filter,
                  const std::function<void(const DbRow&)>& onRow) {
    std::string sql = kNewestCalls;
    if (filter)
        sql += kFilter;
    sql += kRows;
    sql += OrderClause(sort);
    if (filter)
        return DbQuery(sql.c_str(), {LikeAnywhere(*filter)}, onRow);
    return DbQuery(sql.c_str(), {}, onRow);
}
