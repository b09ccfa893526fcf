#pragma once

#include "dlg_cfg.h"
#include "main_window_fixture.h"
#include "udp_ports.h"

#include <QPointer>
#include <QStringList>
#include <string>
#include <vector>

// The configuration window opened from the real main window (stack up on
// free loopback ports, null sound device), with the folder picker answered
// and the folder browser recorded by the test.
class CfgWindowTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Main window up, settings and accounts loaded.
    void StartMain();
    // The configuration window from the menu's function.
    void OpenCfgWindow();
    // Both.
    void OpenCfg();

    Control* CfgFind(const char* name) const;
    QString CfgText(const char* name) const;
    bool CfgVisible(const char* name) const;
    void CfgClick(const char* name);
    void CfgNotify(const char* name, const char* type, int wParam = 0);
    // The page tab_cfg shows.
    int Page() const;

    struct Form {
        QString server, port, name, password, period;
        bool enabled = true;
    };
    void FillForm(const Form& form);
    // acnt_new, the form, acnt_apply.
    void ApplyNew(const Form& form);
    QStringList AccountItems() const;
    int AccountSelection() const;

    // Whether conference slot 0 (the sound device) feeds itself.
    static bool LoopbackConnected();
    // The bridge carries out connections on its clock: waits until the
    // loop-back is in the wanted state, and for a state that should stay,
    // that it still holds a few clock ticks later.
    static bool WaitForLoopback(bool connected);

    // A loopback port that takes registrations and never answers, so an
    // account stays "registering" for the length of a test.
    HeldUdpPorts silentPbx_{1};
    QString pbx_ = QString::number(silentPbx_.first());

    QPointer<CDlgCfgWnd> cfg_;
    QString folderAnswer_; // what the folder picker returns
    int folderPicks_ = 0;
    QString folderStart_; // where the picker was opened
    QStringList openedFolders_;
};
