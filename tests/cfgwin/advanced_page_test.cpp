// The advanced page: ports with their defaults, RTP redundancy switched in
// the stack at once, the recording folder.

#include "cfg_window_fixture.h"
#include "controls.h"
#include "settings.h"
#include "wait_for.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Where the stack puts the "red" codec entry: "first", "disabled" or "other".
std::string RedPlace() {
    pjsua_codec_info codecs[64];
    unsigned count = 64;
    if (pjsua_enum_codecs(codecs, &count) != PJ_SUCCESS)
        return "unknown";
    for (unsigned i = 0; i < count; ++i) {
        const std::string id(codecs[i].codec_id.ptr, static_cast<size_t>(codecs[i].codec_id.slen));
        if (id.rfind("red/", 0) == 0)
            return codecs[i].priority == 0 ? "disabled" : i == 0 ? "first" : "other";
    }
    return "missing";
}

} // namespace

TEST(PortFromText, ReadsLikeAtoiKeepsSixteenBitsAndFallsBackOnZero) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    const Case cases[] = {
        {"5070", 5070}, {"  5071", 5071}, {"+5072", 5072}, {"5073abc", 5073}, {"0", 8060},      {"", 8060},
        {"abc", 8060},  {"65536", 8060},  {"70000", 4464}, {"-1", 65535},     {"65535", 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortFromText(QString::fromLatin1(c.text), 8060), c.port) << c.text;
}

TEST_F(CfgWindowTest, TheAdvancedPageShowsAndStoresTheSettings) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    g_settings.rcd_path = "/var/rec/录音";
    g_settings.rtp_red = true;
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    const uint16_t sipPort = g_settings.local_sip_port;
    EXPECT_EQ(CfgText("sip_port"), QString::number(sipPort));
    EXPECT_EQ(CfgText("rtp_port"), QString::number(g_settings.local_rtp_port_start));
    EXPECT_EQ(CfgText("rcd_path"), "/var/rec/录音");
    EXPECT_TRUE(dynamic_cast<Option*>(CfgFind("rtp_red"))->IsSelected());
    EXPECT_TRUE(dynamic_cast<Edit*>(CfgFind("rcd_path"))->IsReadOnly());

    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    CfgFind("sip_port")->SetText(QStringLiteral("0"));
    CfgFind("rtp_port")->SetText(QStringLiteral("70000"));
    CfgClick("adv_apply");
    EXPECT_EQ(g_settings.local_sip_port, 8060);
    EXPECT_EQ(g_settings.local_rtp_port_start, 4464);
    EXPECT_EQ(g_settings.rcd_path, "/var/rec/录音");
    // The fields keep what was typed.
    EXPECT_EQ(CfgText("sip_port"), "0");

    CfgFind("rtp_port")->SetText(QStringLiteral("0"));
    CfgClick("adv_apply");
    EXPECT_EQ(g_settings.local_rtp_port_start, 20000);
}

TEST_F(CfgWindowTest, RtpRedundancySwitchesTheRedCodecAtOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    auto* red = dynamic_cast<Option*>(CfgFind("rtp_red"));
    const bool startTicked = red->IsSelected();
    EXPECT_EQ(startTicked, g_settings.rtp_red);
    std::string applied = RedPlace();
    EXPECT_EQ(applied, startTicked ? "first" : "disabled");
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    for (int step = 1; step <= 3; ++step) {
        const bool ticked = step % 2 == 1 ? !startTicked : startTicked;
        CfgClick("rtp_red");
        ASSERT_EQ(red->IsSelected(), ticked);
        EXPECT_EQ(RedPlace(), applied) << "the tick alone changes nothing";
        CfgClick("adv_apply");
        EXPECT_EQ(g_settings.rtp_red, ticked);
        applied = RedPlace();
        EXPECT_EQ(applied, ticked ? "first" : "disabled");
    }
}

TEST_F(CfgWindowTest, TheFolderPickerSetsTheRecordingFolderAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    g_settings.rcd_path = "/old";
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");

    folderAnswer_ = QString(); // cancelled
    CfgClick("rcd_path_sel");
    EXPECT_EQ(folderPicks_, 1);
    EXPECT_EQ(g_settings.rcd_path, "/old");
    EXPECT_EQ(CfgText("rcd_path"), "/old");

    folderAnswer_ = QStringLiteral("/home/u/通话录音");
    CfgClick("rcd_path_sel");
    EXPECT_EQ(g_settings.rcd_path, "/home/u/通话录音");
    EXPECT_EQ(CfgText("rcd_path"), "/home/u/通话录音");

    // The browser opens the setting, not the field.
    CfgFind("rcd_path")->SetText(QStringLiteral("/elsewhere"));
    CfgClick("rcd_path_bro");
    EXPECT_EQ(openedFolders_, QStringList{"/home/u/通话录音"});

    // Closing without apply keeps the chosen folder.
    CfgFind("rcd_path")->SetText(QStringLiteral("/home/u/通话录音"));
    CfgClick("closebtn");
    ASSERT_TRUE(WaitFor([&] { return cfg_.isNull(); }, 5s));
    EXPECT_EQ(g_settings.rcd_path, "/home/u/通话录音");

    // A path longer than the setting holds is cut to 259 bytes.
    cfg_ = OpenConfigurationWindow();
    ASSERT_NE(cfg_, nullptr);
    folderAnswer_ = "/" + QString(300, QLatin1Char('x'));
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    CfgClick("rcd_path_sel");
    EXPECT_EQ(g_settings.rcd_path.size(), 259u);
}
