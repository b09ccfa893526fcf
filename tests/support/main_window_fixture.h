#pragma once

#include "main_dlg.h"
#include "main_tray.h"
#include "message_box.h"
#include "temp_data_home.h"

#include <QKeySequence>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class QAction;
class QMenu;

// A tray that exists only in the test: it records what the window shows in
// it and raises the events the test asks for.
class FakeTray : public TrayIcon {
public:
    struct Balloon {
        QString title;
        QString text;
    };
    void show(const QIcon&, const QString& tip) override {
        shown = true;
        toolTip = tip;
    }
    void setToolTip(const QString& tip) override { toolTip = tip; }
    void showMessage(const QString& title, const QString& text, int) override {
        balloons.push_back({title, text});
    }
    void hide() override { shown = false; }
    bool isVisible() const override { return shown && trayExists; }
    void send(int code) { raiseEvent(code); }

    bool shown = false;
    bool trayExists = true; // false: a desktop without a tray
    QString toolTip;
    std::vector<Balloon> balloons;
};

// One entry of a popup menu as the window built it.
struct ShownEntry {
    QString text;
    int command = 0;
    bool enabled = true;
    bool separator = false;
    bool operator==(const ShownEntry&) const = default;
};
void PrintTo(const ShownEntry& entry, std::ostream* os);

// The real main window built offscreen from the carried skin in a fresh
// per-user folder, its stack on free loopback ports and the null sound device,
// with a fake tray, message boxes answered from a script and popup menus
// recorded and answered by the test. The windows the main window opens have
// fixtures of their own built on this one.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Before CreateWindow: rows and settings go into the per-user database.
    void StoreAccount(const std::string& srv, const std::string& user, bool enabled = true,
                      bool isDefault = true);
    void CreateWindow();
    // Waits for the start-up timer: tray icon and accounts are there.
    void WaitForStartup();

    Control* Find(const char* name) const;
    QString Text(const char* name) const;
    bool Visible(const char* name) const;
    void SetDisplay(const QString& number);
    void Click(const char* name);
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void Type(const QString& digits);
    void Notify(const char* name, const char* type, int wParam = 0);

    struct Box {
        QString text;
        QString caption;
        MsgButtons buttons;
        MsgIcon icon;
    };
    std::vector<Box> boxes_;
    std::deque<MsgResult> answers_; // for Yes/No questions; No when empty

    std::vector<std::vector<ShownEntry>> menus_;
    // The command to choose in the next menu; -1 closes it without a choice.
    int menuChoice_ = -1;

    TempDataHome home_;
    CMainDlgWnd* window_ = nullptr;
    FakeTray* tray_ = nullptr;
};
