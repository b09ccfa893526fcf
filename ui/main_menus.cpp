// The main menu, the outgoing-account menu and the commands they send.
#include "main_menus.h"

#include "accounts.h"
#include "dlg_cfg.h"
#include "main_dlg.h"
#include "message_box.h"
#include "program_version.h"
#include "text_helpers.h"
#include "ui_string.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>

namespace {

// A function-local static, created on first use. While it is empty, menus run through QMenu::exec.
PopupMenuRunner& Runner() {
    static PopupMenuRunner runner;
    return runner;
}

} // namespace

// Replaces the runner for every later menu. ShowPopupMenu calls it instead of exec, with the menu
// and the cursor position, and acts on the action it returns.
void SetPopupMenuRunner(PopupMenuRunner runner) {
    Runner() = std::move(runner);
}

std::vector<MenuEntry> MainMenuEntries() {
    return {
        {MainUiString("uistr_menu_cfg"), kCmdConfiguration},
        {MainUiString("uistr_menu_about"), kCmdAbout},
        {QString(), 0, true, true},
        {MainUiString("uistr_menu_quit"), kCmdQuit},
    };
}

std::vector<MenuEntry> OutgoingMenuEntries() {
    // The title entry sends command 0, which nothing handles.
    std::vector<MenuEntry> entries{{MainUiString("uistr_ext_list_outgoing"), 0}, {QString(), 0, true, true}};
    // Only slots with a registration server get an entry. Its command is kCmdOutgoingAccount plus
    // the slot, and it is enabled only while the account is online.
    for (int slot = 0; slot < kAccountSlots; ++slot) {
        const AccountRecord& account = g_accounts[slot];
        if (account.reg_srv.empty())
            continue;
        entries.push_back({AnsiToWide(account.reg_user + "@" + account.reg_srv), kCmdOutgoingAccount + slot,
                           account.online});
    }
    return entries;
}

QString AboutText() {
    return QString::fromLatin1(kProgramVersion) +
           QStringLiteral("\n适用于 PBQ IP PBX 设备的 SIP 软电话。\n"
                          "本软件是自由软件，依据 GNU 通用公共许可证第 3 版或更新版本发布。");
}

void CMainDlgWnd::ShowMainMenu() {
    ShowPopupMenu(MainMenuEntries());
}

void CMainDlgWnd::ShowOutgoingMenu() {
    ShowPopupMenu(OutgoingMenuEntries());
}

void CMainDlgWnd::ShowPopupMenu(const std::vector<MenuEntry>& entries) {
    raise();
    activateWindow();
    const QPoint pos = QCursor::pos();

    // The previous menu is deleted first, so one menu exists per window; when there is none,
    // QPointer is null and the delete does nothing.
    delete m_popupMenu;
    m_popupMenu = new QMenu(this);
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            m_popupMenu->addSeparator();
            continue;
        }
        QAction* action = m_popupMenu->addAction(entry.text);
        action->setData(entry.command);
        action->setEnabled(entry.enabled);
    }

    QAction* chosen = Runner() ? Runner()(*m_popupMenu, pos) : m_popupMenu->exec(pos);
    // Nothing chosen, or a disabled entry, sends no command; separators carry no action.
    if (!chosen || !chosen->isEnabled())
        return;
    // The command reaches the window once the menu has gone.
    const int command = chosen->data().toInt();
    QMetaObject::invokeMethod(
        this, [this, command] { OnCommand(command); }, Qt::QueuedConnection);
}

void CMainDlgWnd::OnCommand(int command) {
    switch (command) {
    case kCmdConfiguration:
        OpenConfigurationWindow();
        break;
    case kCmdAbout:
        ShowMessageBox(this, AboutText(), QString(), MsgButtons::Ok, MsgIcon::Information);
        break;
    case kCmdQuit:
        Quit();
        break;
    case kCmdOutgoingAccount:
    case kCmdOutgoingAccount + 1:
    // Cases exist only for slots 0 to 2. A slot whose acc_id is -1 is left alone; otherwise that
    // slot becomes the only default account, recorded in g_defaultAccount too.
    case kCmdOutgoingAccount + 2: {
        const int slot = command - kCmdOutgoingAccount;
        if (g_accounts[slot].acc_id == -1)
            break;
        for (AccountRecord& account : g_accounts)
            account.is_default = false;
        g_defaultAccount = slot;
        g_accounts[slot].is_default = true;
        break;
    }
    default:
        break;
    }
}

// Every context menu request shows the main menu at the cursor position, not at the event's
// position.
void CMainDlgWnd::contextMenuEvent(QContextMenuEvent* event) {
    ShowMainMenu();
    event->accept();
}
