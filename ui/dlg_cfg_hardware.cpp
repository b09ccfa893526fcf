// The configuration window's hardware page: sound devices, levels and the
// loop-back test. Every choice reaches the stack at once and is remembered in
// the settings.

#include "controls.h"
#include "dlg_cfg.h"
#include "markup.h"
#include "settings.h"
#include "sound_device.h"
#include "stack.h"
#include "text_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// A device name is shown with at most this many bytes.
constexpr size_t kShownNameBytes = 37;
constexpr size_t kDeviceNameBytes = 63;

// The name of a device of the table filled when the window opened.
std::string DeviceName(int index) {
    if (index < 0 || index >= kCfgSoundDeviceSlots)
        return {};
    const char* name = g_cfgSoundDevices[index].name;
    return CutUtf8(std::string(name, strnlen(name, sizeof g_cfgSoundDevices[index].name)), kDeviceNameBytes);
}

} // namespace

QString SoundDeviceItemText(const char* name) {
    const std::string shown = CutUtf8(name ? std::string(name) : std::string(), kShownNameBytes);
    // A device name is shown as it reads, braces included.
    return QStringLiteral("{f 3}") + EscapeMarkup(QString::fromStdString(shown)) + QStringLiteral("{/f}");
}

void CDlgCfgWnd::FillSoundDevices() {
    SetHardwareTest(false);
    auto* micList = dynamic_cast<Combo*>(Find("mic_list"));
    auto* spkList = dynamic_cast<Combo*>(Find("spk_list"));
    if (!micList || !spkList)
        return;

    int capture = -1;
    int playback = -1;
    pjmedia_snd_dev_info devices[kCfgSoundDeviceSlots];
    unsigned count = 0;
    if (TelephonyRunning()) {
        pjsua_get_snd_dev(&capture, &playback);
        count = kCfgSoundDeviceSlots;
        if (pjsua_enum_snd_devs(devices, &count) != PJ_SUCCESS)
            count = 0;
    }

    micList->RemoveAll();
    spkList->RemoveAll();
    int micPosition = -1;
    int spkPosition = -1;
    for (unsigned i = 0; i < std::min<unsigned>(count, kCfgSoundDeviceSlots); ++i) {
        const pjmedia_snd_dev_info& device = devices[i];
        const int index = static_cast<int>(i);
        const QString text = SoundDeviceItemText(device.name);
        if (device.input_count > 0) {
            micList->AddItem(text, QString::number(index));
            if (index == capture)
                micPosition = micList->GetCount() - 1;
        }
        if (device.output_count > 0) {
            spkList->AddItem(text, QString::number(index));
            if (index == playback)
                spkPosition = spkList->GetCount() - 1;
        }
    }
    // Each selection is a device choice of its own and reaches the stack at once.
    if (micPosition >= 0)
        micList->SelectItem(micPosition);
    if (spkPosition >= 0)
        spkList->SelectItem(spkPosition);
}

void CDlgCfgWnd::ApplySoundDevices() {
    const int capture = SelectedNumber("mic_list");
    const int playback = SelectedNumber("spk_list");
    // Without a choice the stack takes the system's default device of that kind.
    if (TelephonyRunning())
        SelectSoundDevices(capture >= 0 ? capture : PJMEDIA_AUD_DEFAULT_CAPTURE_DEV,
                           playback >= 0 ? playback : PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV);
    // Kept even when the stack could not open them.
    if (capture >= 0)
        g_settings.microphone_dev = DeviceName(capture);
    if (playback >= 0)
        g_settings.speaker_dev = DeviceName(playback);
}

void CDlgCfgWnd::ApplyLevel(Slider* slider) {
    if (!slider)
        return;
    const int value = std::clamp(slider->GetValue(), 1, 100);
    const float gain = SliderToGain(static_cast<uint8_t>(value));
    const bool microphone = slider->GetName() == QLatin1String("slider_mic");
    if (microphone) {
        if (TelephonyRunning())
            pjsua_conf_adjust_rx_level(0, gain);
        g_settings.snd_rx_level = static_cast<uint8_t>(value);
    } else {
        if (TelephonyRunning())
            pjsua_conf_adjust_tx_level(0, gain);
        g_settings.snd_tx_level = static_cast<uint8_t>(value);
    }
    // Setting a value raises no notification, so the main window does not
    // apply the level a second time.
    if (g_mainPaintManager)
        if (auto* mainSlider = dynamic_cast<Slider*>(g_mainPaintManager->FindControl(slider->GetName())))
            mainSlider->SetValue(value);
}

void CDlgCfgWnd::SetHardwareTest(bool on) {
    if (on) {
        if (TelephonyRunning())
            pjsua_conf_connect(0, 0);
        m_hwTesting = true;
    } else {
        // Stopping when no test runs removes no connection.
        if (m_hwTesting && TelephonyRunning())
            pjsua_conf_disconnect(0, 0);
        m_hwTesting = false;
    }
    UpdateNullSoundDevice();
    if (Control* button = Find("hw_test")) {
        button->SetText(
            UiString(&pm_, on ? QStringLiteral("uistr_hw_tstop") : QStringLiteral("uistr_hw_tstart")));
        button->Invalidate();
    }
}
