/*
 * Stores account texts within the header's limits, cut with CutUtf8, and treats a slot as in use
 * only while its server text is non-empty.
 */
#include "accounts.h"

#include "text_helpers.h"

bool InUse(const AccountRecord& slot) {
    return !slot.reg_srv.empty();
}

void SetAccountTexts(AccountRecord& slot, std::string_view server, std::string_view user,
                     std::string_view password, std::string_view period) {
    slot.reg_srv = CutUtf8(server, kAccountServerBytes);
    slot.reg_user = CutUtf8(user, kAccountUserBytes);
    // Copied after the cut, so it always equals the stored reg_user.
    slot.display_user = slot.reg_user;
    slot.reg_pwd = CutUtf8(password, kAccountPasswordBytes);
    slot.reg_timeout = CutUtf8(period, kAccountPeriodBytes);
}

void SetStatusText(AccountRecord& slot, const QString& text) {
    // A 20-character text keeps its first 15; converted to UTF-8, these can take more than 15
    // bytes.
    slot.status_text = text.left(kAccountStatusChars).toStdString();
}
