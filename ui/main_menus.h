#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Commands of the main window's popup menus.
constexpr int kCmdConfiguration = 300;
constexpr int kCmdAbout = 301;
constexpr int kCmdQuit = 302;
constexpr int kCmdOutgoingAccount = 500; // + account slot 0..2

// One entry of a popup menu; the command travels with the entry's action as
// its data.
struct MenuEntry {
    QString text;
    int command = 0;
    bool enabled = true;
    bool separator = false;
};

// The entries as they read now: the texts come from the layout's labels, the
// outgoing-account entries from the account slots.
std::vector<MenuEntry> MainMenuEntries();
std::vector<MenuEntry> OutgoingMenuEntries();

// Shows a built menu at a screen position until it closes and returns the
// chosen action (null when none). The default runs the menu's own loop; tests
// choose an entry instead.
using PopupMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& pos)>;
void SetPopupMenuRunner(PopupMenuRunner runner);

// The text of the about box.
QString AboutText();
