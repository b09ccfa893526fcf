/*
 * Writes rows of the history table through bound statements and keeps each call's row id inside
 * its pjsua user data pointer, so the id is found again from the call id alone.
 */
#include "call_history.h"

#include "database.h"

#include <pjsua-lib/pjsua.h>

#include <cstdint>
#include <string>

int InsertHistoryRow(const std::string& number, int type) {
    const long long id = DbInsert("insert into history(number, time, type, length, answered)"
                                  "values(?, datetime('now', 'localtime'), ?, '0', 0)",
                                  {number, static_cast<long long>(type)});
    return id > 0 ? static_cast<int>(id) : 0;
}

void SetHistoryAnswered(int rowId, int answered) {
    DbExec("update history set answered=? where id=?",
           {static_cast<long long>(answered), static_cast<long long>(rowId)});
}

void SetHistoryLength(int rowId, int seconds) {
    // Length is bound as text, like the '0' written on insertion.
    DbExec("update history set length=? where id=?",
           {std::to_string(seconds), static_cast<long long>(rowId)});
}

void* HistoryUserData(int rowId) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(rowId));
}

int HistoryRowOfCall(int callId) {
    // A call whose user data was cleared or never set gives row 0.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(pjsua_call_get_user_data(callId)));
}

void ForgetHistoryRow(int callId) {
    pjsua_call_set_user_data(callId, nullptr);
}
