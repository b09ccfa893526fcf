#pragma once

#include "skin_window.h"

#include <QString>
#include <functional>
#include <pjsua-lib/pjsua.h>

class Slider;

// True while a configuration window exists; the main window opens no second one.
extern bool g_cfgDialogOpen;

// The stack's sound devices as they were when the configuration window was
// last opened; the hardware page takes the names of chosen devices from here.
constexpr int kCfgSoundDeviceSlots = 20;
extern pjmedia_snd_dev_info g_cfgSoundDevices[kCfgSoundDeviceSlots];

// The configuration window: account slots (page 0), sound devices, levels and
// the loop-back test (page 1), ports, RTP redundancy and the recording folder
// (page 2). Every change takes effect in memory at once; the database is
// written only by the quit sequence.
class CDlgCfgWnd : public SkinWindow {
    Q_OBJECT
public:
    CDlgCfgWnd();
    ~CDlgCfgWnd() override;

protected:
    QString GetSkinFile() const override { return QStringLiteral("dlg_cfg.xml"); }
    void InitWindow() override;
    void Notify(const TNotify& msg) override;
    void OnTimer(int id) override;
    bool OnClose() override;

private:
    // Page switching.
    void ShowPage(int page);
    void ShowBasicGroup();
    void ShowAdvancedGroup();
    void ShowRegistrationStatus();
    void ShowSignalLevels();

    // Accounts page.
    void LimitAccountFields();
    void FillAccountList();
    void ShowAccount(int item);
    void NewAccount();
    void ConfirmDeleteAccount();
    void DeleteAccount();
    void SetOutgoingAccount();
    void ApplyAccount();
    int SelectedSlot() const;

    // Hardware page.
    void FillSoundDevices();
    void ApplySoundDevices();
    void ApplyLevel(Slider* slider);
    void SetHardwareTest(bool on);

    // Advanced page.
    void LoadAdvancedPage();
    void ApplyAdvanced();
    void ChooseRecordFolder();
    void OpenRecordFolder();

    Control* Find(const char* name) const;
    // The number the selected item of a drop-down list carries; -1 without a
    // selection.
    int SelectedNumber(const char* list) const;
    QString Text(const char* name) const;
    void SetText(const char* name, const QString& text);

    bool m_editing = false;
    bool m_hwTesting = false;
};

// Menu command of the main window: creates, centres and shows a configuration
// window unless one is open. Returns the new window, or null.
CDlgCfgWnd* OpenConfigurationWindow();

// The folder picker of the recording folder, opened at start: returns the
// chosen folder, or an empty text when the user cancelled. Tests answer it
// through this hook; null restores the real picker.
using FolderPicker = std::function<QString(QWidget* owner, const QString& start)>;
void SetFolderPicker(FolderPicker picker);

// Opens a folder in the desktop's file browser. Tests record it instead;
// null restores the desktop's handler.
using FolderOpener = std::function<void(const QString& folder)>;
void SetFolderOpener(FolderOpener opener);

// Text of a sound device's list item: the name in font 3, cut to 37 bytes.
QString SoundDeviceItemText(const char* name);

// A port typed into the advanced page: read like atoi, kept to 16 bits, and
// the fallback when that gives 0.
uint16_t PortFromText(const QString& text, uint16_t fallback);
