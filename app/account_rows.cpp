/*
 * Reads up to limit rows of the account table through DbQuery and turns each row into an
 * AccountRow; the list is empty when no database is open.
 */
#include "account_rows.h"

#include "database.h"

std::vector<AccountRow> ReadAccountRows(int limit) {
    std::vector<AccountRow> rows;
    DbQuery("select * from account limit ?", {static_cast<long long>(limit)}, [&rows](const DbRow& row) {
        AccountRow a;
        row.ReadText("reg_srv", a.reg_srv);
        row.ReadText("reg_user", a.reg_user);
        row.ReadText("reg_pwd", a.reg_pwd);
        row.ReadText("reg_timeout", a.reg_timeout);
        int n = 0;
        // The flag is set from the column's text read as a number, so "2" or "-1" turn it on,
        // while NULL or non-numeric text reads 0 and leaves it off.
        if (row.ReadInt("is_enable", n))
            a.is_enable = n != 0;
        n = 0;
        if (row.ReadInt("is_default", n))
            a.is_default = n != 0;
        rows.push_back(std::move(a));
    });
    return rows;
}
