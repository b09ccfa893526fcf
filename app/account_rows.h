#pragma once

#include <string>
#include <vector>

// One row of the account table as stored; texts are whole, flags are on for
// any stored number other than 0. Columns the row lacks stay empty / off.
struct AccountRow {
    std::string reg_srv;
    std::string reg_user;
    std::string reg_pwd;
    std::string reg_timeout;
    bool is_enable = false;
    bool is_default = false;
};

// "select * from account limit <limit>", rows in the table's order.
std::vector<AccountRow> ReadAccountRows(int limit);
