// The configuration window's accounts page: the slots in a drop-down list and
// one account at a time in the form.

#include "accounts.h"
#include "controls.h"
#include "dlg_cfg.h"
#include "edit_limit.h"
#include "message_box.h"
#include "sip_accounts.h"
#include "stack.h"
#include "text_helpers.h"

#include <string>

namespace {

QString StatusMarkup(const AccountRecord& slot) {
    // The status comes from the skin's own texts, never from the user.
    return QStringLiteral("{a}{f 3}") + QString::fromStdString(slot.status_text) + QStringLiteral("{/f}{/a}");
}

// The account leaves the stack only when it has an id and telephony runs. acc_id becomes -1 either
// way.
void RemoveFromStack(AccountRecord& slot) {
    if (slot.acc_id != -1 && TelephonyRunning())
        pjsua_acc_del(slot.acc_id);
    slot.acc_id = -1;
}

} // namespace

// The form takes no more than a slot keeps: nothing typed is cut when stored.
void CDlgCfgWnd::LimitAccountFields() {
    LimitEditBytes(Find("acnt_srv"), kAccountHostBytes);
    LimitEditBytes(Find("acnt_port"), kAccountPortBytes);
    LimitEditBytes(Find("acnt_name"), kAccountUserBytes);
    LimitEditBytes(Find("acnt_pwd"), kAccountPasswordBytes);
    LimitEditBytes(Find("acnt_timeout"), kAccountPeriodBytes);
}

// Numbers at or above kAccountSlots become -1, and a missing selection is already -1. Callers
// index g_accounts only after checking for a value below 0.
int CDlgCfgWnd::SelectedSlot() const {
    const int slot = SelectedNumber("acnt_list");
    return slot < kAccountSlots ? slot : -1;
}

// Each item carries its slot index as user data, so list positions and slot indexes differ when an
// unused slot lies between used ones. For example, with slots 0 and 2 in use, position 1 holds
// slot 2.
void CDlgCfgWnd::FillAccountList() {
    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    if (!list)
        return;
    list->RemoveAll();
    for (int k = 0; k < kAccountSlots; ++k) {
        const AccountRecord& slot = g_accounts[static_cast<size_t>(k)];
        if (!InUse(slot))
            continue;
        QString text =
            QString::fromStdString(slot.reg_user) + QLatin1Char('@') + QString::fromStdString(slot.reg_srv);
        if (slot.is_default)
            text += QStringLiteral(" (*)");
        // The texts are the user's: shown as typed, never read as markup.
        list->AddItem(text, QString::number(k), true);
    }
}

void CDlgCfgWnd::ShowAccount(int item) {
    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    const Control* entry = list ? list->GetItemAt(item) : nullptr;
    if (!entry)
        return;
    bool ok = false;
    const int index = entry->GetUserData().toInt(&ok);
    if (!ok || index < 0 || index >= kAccountSlots)
        return;
    const AccountRecord& slot = g_accounts[static_cast<size_t>(index)];

    // reg_srv holds host:port as ApplyAccount stores it. It is split at the first colon, so
    // "pbx:5060" gives host "pbx" and port "5060". A value without a colon fills only the host and
    // leaves the port empty.
    const size_t colon = slot.reg_srv.find(':');
    const std::string host = slot.reg_srv.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : slot.reg_srv.substr(colon + 1);
    SetText("acnt_srv", QString::fromStdString(host));
    SetText("acnt_port", QString::fromStdString(port));
    SetText("acnt_name", QString::fromStdString(slot.display_user));
    SetText("acnt_pwd", QString::fromStdString(slot.reg_pwd));
    SetText("acnt_timeout", QString::fromStdString(slot.reg_timeout));
    if (auto* enabled = dynamic_cast<Option*>(Find("acnt_enabled")))
        enabled->Selected(slot.is_enable);
    SetText("acnt_reg_stat", StatusMarkup(slot));
    // From here on, an apply rewrites this slot instead of taking a free one.
    m_editing = true;
}

// Runs once a second from the status timer. It empties the status when nothing is selected,
// otherwise it shows the selected slot's current status.
void CDlgCfgWnd::ShowRegistrationStatus() {
    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    if (!list || list->GetCurSel() < 0) {
        SetText("acnt_reg_stat", QString());
        return;
    }
    const int slot = SelectedSlot();
    if (slot < 0)
        return;
    SetText("acnt_reg_stat", StatusMarkup(g_accounts[static_cast<size_t>(slot)]));
}

// Clears the selection and the form, filling in the defaults port 8060 and period 60. With
// m_editing false, the next apply takes the lowest free slot.
void CDlgCfgWnd::NewAccount() {
    if (auto* list = dynamic_cast<Combo*>(Find("acnt_list")))
        list->SelectItem(-1);
    m_editing = false;
    SetText("acnt_srv", QString());
    SetText("acnt_name", QString());
    SetText("acnt_pwd", QString());
    SetText("acnt_reg_stat", QString());
    SetText("acnt_port", QStringLiteral("8060"));
    SetText("acnt_timeout", QStringLiteral("60"));
    if (auto* enabled = dynamic_cast<Option*>(Find("acnt_enabled")))
        enabled->Selected(true);
    if (Control* server = Find("acnt_srv"))
        server->SetFocus();
}

void CDlgCfgWnd::ConfirmDeleteAccount() {
    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    if (!list || list->GetCurSel() < 0)
        return;
    if (ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_acnt_del")), QString(), MsgButtons::YesNo,
                       MsgIcon::Question) == MsgResult::Yes)
        DeleteAccount();
}

void CDlgCfgWnd::DeleteAccount() {
    const int index = SelectedSlot();
    if (index < 0)
        return;
    // The slot leaves the stack first, while its acc_id is still known, and is then reset to a
    // default record. After the refill, the first item is selected.
    AccountRecord& slot = g_accounts[static_cast<size_t>(index)];
    RemoveFromStack(slot);
    slot = AccountRecord();
    FillAccountList();
    if (auto* list = dynamic_cast<Combo*>(Find("acnt_list")))
        list->SelectItem(0);
}

void CDlgCfgWnd::SetOutgoingAccount() {
    const int index = SelectedSlot();
    if (index < 0)
        return;
    // Only a slot registered with the stack can become the outgoing account. Otherwise a message
    // is shown and nothing changes.
    if (g_accounts[static_cast<size_t>(index)].acc_id == -1) {
        ShowMessageBox(this, UiString(&pm_, QStringLiteral("uistr_acnt_def_err")), QString(), MsgButtons::Ok,
                       MsgIcon::Information);
        return;
    }
    // Clearing every flag first leaves exactly one slot marked as default.
    for (AccountRecord& slot : g_accounts)
        slot.is_default = false;
    g_defaultAccount = index;
    g_accounts[static_cast<size_t>(index)].is_default = true;

    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    if (!list)
        return;
    // The refill changes only the " (*)" markers and not which slots are listed, so the same
    // position still holds the same slot.
    const int position = list->GetCurSel();
    FillAccountList();
    list->SelectItem(position);
}

void CDlgCfgWnd::ApplyAccount() {
    const QString host = Text("acnt_srv");
    const QString port = Text("acnt_port");
    const QString user = Text("acnt_name");
    const QString period = Text("acnt_timeout");
    // The password alone may be empty. When any other field is empty, nothing happens and no
    // message is shown.
    if (host.isEmpty() || port.isEmpty() || user.isEmpty() || period.isEmpty())
        return;

    auto* list = dynamic_cast<Combo*>(Find("acnt_list"));
    if (!list)
        return;
    const bool editing = m_editing;
    const int position = list->GetCurSel();
    int index = -1;
    if (!editing) {
        // A new account takes the lowest unused slot. When every slot is in use, nothing is
        // stored.
        for (int k = 0; k < kAccountSlots && index < 0; ++k)
            if (!InUse(g_accounts[static_cast<size_t>(k)]))
                index = k;
        if (index < 0)
            return;
    } else {
        index = SelectedSlot();
        if (index < 0)
            return;
        // An edited account leaves the stack before its texts change. It is added again below if
        // it is enabled.
        RemoveFromStack(g_accounts[static_cast<size_t>(index)]);
    }

    AccountRecord& slot = g_accounts[static_cast<size_t>(index)];
    // Host and port are joined as host:port, the form that ShowAccount splits again.
    SetAccountTexts(slot, WideToAnsi(host) + ':' + WideToAnsi(port), WideToAnsi(user),
                    WideToAnsi(Text("acnt_pwd")), WideToAnsi(period));
    const auto* enabled = dynamic_cast<Option*>(Find("acnt_enabled"));
    slot.is_enable = enabled && enabled->IsSelected();
    slot.online = false;

    if (slot.is_enable) {
        // When AddSipAccount returns -1, acc_id is not set here, yet the status still reads
        // registering.
        const int id = AddSipAccount(slot);
        if (id != -1) {
            slot.acc_id = id;
            if (slot.is_default)
                g_defaultAccount = index;
        }
        SetStatusText(slot, MainUiString("uistr_acnt_registering"));
    } else {
        SetStatusText(slot, MainUiString("uistr_acnt_disabled"));
    }

    FillAccountList();
    // An edit keeps its list position. A new account selects the first item, which need not be the
    // new account.
    list->SelectItem(editing ? position : 0);
    // When only one account is listed, it becomes the outgoing one; this succeeds only if it was
    // registered with the stack.
    if (list->GetCount() == 1)
        SetOutgoingAccount();
}
