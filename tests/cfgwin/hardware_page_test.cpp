// The hardware page: the loop-back test, the levels, the device lists (on
// whatever devices the machine has, none included) and the device item text.

#include "cfg_window_fixture.h"
#include "controls.h"
#include "fake_sound_devices.h"
#include "media_settings.h"
#include "settings.h"
#include "stack.h"
#include "test_sound_card.h"
#include "text_helpers.h"
#include "wait_for.h"

#include <QSlider>
#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

TEST_F(CfgWindowTest, HardwareTestButtonStartsAndStopsTheLoopBack) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    CfgClick("cfg_adv");
    ASSERT_EQ(Page(), 1);
    const struct {
        bool running;
        const char* caption;
    } expected[] = {{true, "测试停止"}, {false, "硬件测试"}, {true, "测试停止"}, {false, "硬件测试"}};
    for (const auto& step : expected) {
        CfgClick("hw_test");
        EXPECT_TRUE(WaitForLoopback(step.running));
        EXPECT_EQ(CfgText("hw_test"), QString::fromUtf8(step.caption));
    }
}

// Leaving the hardware page for the accounts group or page 2, and refilling
// the device lists, end the test; the hardware item keeps it running.
TEST_F(CfgWindowTest, LeavingTheHardwarePageStopsTheTest) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    struct Case {
        const char* what;
        const char* control;
        bool stops;
    };
    const Case cases[] = {
        {"the hardware item", "cfg_basic_hw", false},
        {"the advanced group again", "cfg_adv", true},
        {"the advanced item", "cfg_basic_adv", true},
        {"the accounts group", "cfg_basic", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CfgClick("cfg_adv");
        CfgClick("hw_test");
        ASSERT_TRUE(WaitForLoopback(true));
        CfgClick(c.control);
        EXPECT_TRUE(WaitForLoopback(!c.stops));
        EXPECT_EQ(CfgText("hw_test"), c.stops ? "硬件测试" : "测试停止");
        if (!c.stops) {
            CfgClick("hw_test");
            ASSERT_TRUE(WaitForLoopback(false));
        }
    }
}

TEST_F(CfgWindowTest, LevelSlidersApplyAtOnceAndMoveTheMainWindowsSliders) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    CfgClick("cfg_adv");
    struct Case {
        const char* slider;
        int value;
    };
    const Case cases[] = {{"slider_spk", 100}, {"slider_mic", 1}, {"slider_mic", 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        auto* slider = dynamic_cast<Slider*>(CfgFind(c.slider));
        ASSERT_NE(slider, nullptr);
        // The user drags the thumb and lets go.
        QSlider* qt = slider->QtSlider();
        qt->setSliderDown(true);
        qt->setSliderPosition(c.value);
        qt->setSliderDown(false);

        const bool mic = QString::fromLatin1(c.slider) == "slider_mic";
        EXPECT_EQ(mic ? g_settings.snd_rx_level : g_settings.snd_tx_level, c.value);
        pjsua_conf_port_info device;
        ASSERT_EQ(pjsua_conf_get_port_info(0, &device), PJ_SUCCESS);
        // The bridge keeps levels in steps of 1/128.
        EXPECT_NEAR(mic ? device.rx_level_adj : device.tx_level_adj,
                    SliderToGain(static_cast<uint8_t>(c.value)), 1.0 / 128);
        EXPECT_EQ(dynamic_cast<Slider*>(Find(c.slider))->GetValue(), c.value);
    }
    pjsua_conf_port_info device;
    ASSERT_EQ(pjsua_conf_get_port_info(0, &device), PJ_SUCCESS);
    EXPECT_FLOAT_EQ(device.tx_level_adj, 22.0f) << "the top of the speaker slider";
}

// The lists hold what the stack enumerates, inputs and outputs apart, and no
// choice is made for a device the stack is not using (the null device here).
TEST_F(CfgWindowTest, DeviceListsFollowTheStacksDevices) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    g_settings.microphone_dev = "stored mic";
    g_settings.speaker_dev = "stored speaker";
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    CfgClick("cfg_adv");
    pjmedia_snd_dev_info devices[kCfgSoundDeviceSlots];
    unsigned count = kCfgSoundDeviceSlots;
    ASSERT_EQ(pjsua_enum_snd_devs(devices, &count), PJ_SUCCESS);
    QStringList inputs, outputs;
    for (unsigned i = 0; i < count; ++i) {
        if (devices[i].input_count > 0)
            inputs << SoundDeviceItemText(devices[i].name);
        if (devices[i].output_count > 0)
            outputs << SoundDeviceItemText(devices[i].name);
    }
    auto items = [&](const char* name) {
        QStringList texts;
        auto* list = dynamic_cast<Combo*>(CfgFind(name));
        for (int i = 0; i < list->GetCount(); ++i)
            texts << list->GetItemAt(i)->GetText();
        return texts;
    };
    EXPECT_EQ(items("mic_list"), inputs);
    EXPECT_EQ(items("spk_list"), outputs);
    EXPECT_EQ(dynamic_cast<Combo*>(CfgFind("mic_list"))->GetCurSel(), -1);
    EXPECT_EQ(dynamic_cast<Combo*>(CfgFind("spk_list"))->GetCurSel(), -1);
    EXPECT_EQ(g_settings.microphone_dev, "stored mic");
    EXPECT_EQ(g_settings.speaker_dev, "stored speaker");
    // Choosing the group again refills rather than appends.
    CfgClick("cfg_adv");
    EXPECT_EQ(items("mic_list"), inputs);
}

TEST(SoundDeviceItemText, ShowsTheNameInFont3CutTo37Bytes) {
    const std::string forty(40, 'd');
    struct Case {
        std::string name;
        QString text;
    };
    const Case cases[] = {
        {"Built-in Audio", "{f 3}Built-in Audio{/f}"},
        {"", "{f 3}{/f}"},
        {std::string(37, 'd'), "{f 3}" + QString(37, QLatin1Char('d')) + "{/f}"},
        {forty, "{f 3}" + QString(37, QLatin1Char('d')) + "{/f}"},
        // Braces of a name are not markup.
        {"USB {b} Headset", "{f 3}USB {{b} Headset{/f}"},
        // A cut never splits a character: 12 three-byte characters are 36 bytes.
        {"麦克风麦克风麦克风麦克风麦", "{f 3}麦克风麦克风麦克风麦克风{/f}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundDeviceItemText(c.name.c_str()), c.text) << c.name;
}

// With the stack on a microphone and a speaker of its list, choosing the
// hardware group preselects both: first the microphone with the default
// speaker, then both, and the names are kept in the settings.
TEST_F(CfgWindowTest, TheHardwareGroupPreselectsTheStacksDevicesAndKeepsTheirNames) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    ASSERT_TRUE(RegisterFakeSoundDevices());
    const int first = StackIndexOfFakeDevice("Fake Speaker A");
    const int mic = StackIndexOfFakeDevice("Fake Microphone");
    const int headset = StackIndexOfFakeDevice("Fake Headset");
    const int spk = StackIndexOfFakeDevice("Fake Speaker B");
    ASSERT_TRUE(first >= 0 && mic >= 0 && headset >= 0 && spk >= 0);
    ASSERT_EQ(pjsua_set_snd_dev(mic, spk), PJ_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    const size_t before = FakeStreamsOpened().size();

    CfgClick("cfg_adv");

    auto* micList = dynamic_cast<Combo*>(CfgFind("mic_list"));
    auto* spkList = dynamic_cast<Combo*>(CfgFind("spk_list"));
    const QString longName =
        "{f 3}" + QString::fromLatin1("Fake Device With A Forty Byte Long Names").left(37) + "{/f}";
    // The fake devices come last in the stack's list.
    ASSERT_GE(micList->GetCount(), 3);
    ASSERT_GE(spkList->GetCount(), 3);
    const int micEnd = micList->GetCount();
    const int spkEnd = spkList->GetCount();
    EXPECT_EQ(micList->GetItemAt(micEnd - 3)->GetText(), SoundDeviceItemText("Fake Microphone"));
    EXPECT_EQ(micList->GetItemAt(micEnd - 2)->GetText(), SoundDeviceItemText("Fake Headset"));
    EXPECT_EQ(micList->GetItemAt(micEnd - 1)->GetText(), longName);
    EXPECT_EQ(spkList->GetItemAt(spkEnd - 3)->GetText(), SoundDeviceItemText("Fake Speaker A"));
    EXPECT_EQ(spkList->GetItemAt(spkEnd - 2)->GetText(), SoundDeviceItemText("Fake Headset"));
    EXPECT_EQ(spkList->GetItemAt(spkEnd - 1)->GetText(), SoundDeviceItemText("Fake Speaker B"));
    EXPECT_EQ(micList->GetCurSel(), micEnd - 3);
    EXPECT_EQ(spkList->GetCurSel(), spkEnd - 1);

    const auto opened = FakeStreamsOpened();
    ASSERT_GT(opened.size(), before);
    EXPECT_EQ(opened.back(), std::make_pair(mic, spk));
    pjmedia_aud_param defaults;
    ASSERT_EQ(pjmedia_aud_dev_default_param(PJMEDIA_AUD_DEFAULT_PLAYBACK_DEV, &defaults), PJ_SUCCESS);
    if (first == 0) {
        // No other devices: the system's default speaker is one of the fakes.
        const std::vector<std::pair<int, int>> expected = {{mic, defaults.play_id}, {mic, spk}};
        const std::vector<std::pair<int, int>> after(opened.begin() + static_cast<long>(before),
                                                     opened.end());
        EXPECT_EQ(after, expected);
    }
    int capture = -1, playback = -1;
    pjsua_get_snd_dev(&capture, &playback);
    EXPECT_EQ(capture, mic);
    EXPECT_EQ(playback, spk);
    EXPECT_EQ(g_settings.microphone_dev, "Fake Microphone");
    EXPECT_EQ(g_settings.speaker_dev, "Fake Speaker B");

    // A choice by the user reaches the stack and the settings the same way.
    micList->SelectItem(micEnd - 2);
    pjsua_get_snd_dev(&capture, &playback);
    EXPECT_EQ(capture, headset);
    EXPECT_EQ(playback, spk);
    EXPECT_EQ(g_settings.microphone_dev, "Fake Headset");
}

namespace {

// The page on a sound card: the test card of test_sound_card.h, the one
// device the stack finds.
class CardHardwarePage : public CfgWindowTest {
protected:
    void SetUp() override {
        CfgWindowTest::SetUp();
        ASSERT_TRUE(card_.ok());
        card_.install();
        UseNullSoundDevice(false);
    }

    bool CardOpen() const { return pjsua_snd_is_active() && card_.playbackOpen(); }
    bool CardClosed() const { return !pjsua_snd_is_active() && !card_.playbackOpen(); }

    TestSoundCard card_;
};

// Choosing the devices opens nothing by itself (an open card runs its clock
// until the stack sees it idle after a disconnection, which a mere choice
// never brings): the card stays closed until the loop-back test needs it, and
// closes again once the test stops.
TEST_F(CardHardwarePage, ChoosingDevicesLeavesTheCardClosedUntilTheLoopBackNeedsIt) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    CfgClick("cfg_adv");
    auto* micList = dynamic_cast<Combo*>(CfgFind("mic_list"));
    auto* spkList = dynamic_cast<Combo*>(CfgFind("spk_list"));
    ASSERT_TRUE(micList && spkList);
    // The card is ALSA's "default" device.
    const auto cardItem = [](const Combo* list) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetItemAt(i)->GetText() == SoundDeviceItemText("default"))
                return i;
        return -1;
    };
    ASSERT_GE(cardItem(micList), 0);
    ASSERT_GE(cardItem(spkList), 0);
    micList->SelectItem(cardItem(micList));
    spkList->SelectItem(cardItem(spkList));
    int capture = -1, playback = -1;
    pjsua_get_snd_dev(&capture, &playback);
    EXPECT_GE(capture, 0);
    EXPECT_EQ(playback, capture);
    EXPECT_FALSE(WaitFor([this] { return !CardClosed(); }, std::chrono::seconds(kSoundAutoCloseSeconds) + 1s))
        << "the card opened for a device choice";

    CfgClick("hw_test");
    ASSERT_TRUE(WaitForLoopback(true));
    EXPECT_TRUE(CardOpen());
    CfgClick("hw_test");
    ASSERT_TRUE(WaitForLoopback(false));
    EXPECT_TRUE(WaitFor([this] { return CardClosed(); }, std::chrono::seconds(kSoundAutoCloseSeconds) + 2s));
}

} // namespace
