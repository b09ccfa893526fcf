// The advanced page: ports with their defaults, RTP redundancy switched in
// the stack at once, the recording folder.

#include "cfg_window_fixture.h"
#include "controls.h"
#include "settings.h"
#include "text_helpers.h"
#include "wait_for.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Where the stack puts the "red" codec entry: "first", "disabled" or "other".
std::string RedPlace() {
    // pjsua_enum_codecs takes count as the capacity of codecs and writes back how many entries it
    // filled.
    pjsua_codec_info codecs[64];
    unsigned count = 64;
    if (pjsua_enum_codecs(codecs, &count) != PJ_SUCCESS)
        return "unknown";
    for (unsigned i = 0; i < count; ++i) {
        // codec_id is a pj_str_t with no terminator, so the string is built from ptr and slen.
        const std::string id(codecs[i].codec_id.ptr, static_cast<size_t>(codecs[i].codec_id.slen));
        // rfind at position 0 is a prefix test. Priority 0 gives "disabled"; otherwise position 0
        // in the returned list gives "first". For example, a red entry third in the list with a
        // nonzero priority gives "other".
        if (id.rfind("red/", 0) == 0)
            return codecs[i].priority == 0 ? "disabled" : i == 0 ? "first" : "other";
    }
    // Kept apart from "unknown" so that an enumeration failure and an absent codec fail with
    // different messages.
    return "missing";
}

} // namespace

TEST(PortFromText, ReadsLikeAtoiKeepsSixteenBitsAndFallsBackOnZero) {
    struct Case {
        const char* text;
        uint16_t port;
    };
    // Parsing follows atoi and then keeps the low 16 bits, with 0 meaning "use the fallback".
    // "70000" becomes 70000 − 65536 = 4464, "-1" wraps to 65535, and "65536" wraps to 0, which
    // falls back to 8060, like "0", "" and "abc". Leading spaces and '+' are accepted, and
    // trailing letters are ignored.
    const Case cases[] = {
        {"5070", 5070}, {"  5071", 5071}, {"+5072", 5072}, {"5073abc", 5073}, {"0", 8060},      {"", 8060},
        {"abc", 8060},  {"65536", 8060},  {"70000", 4464}, {"-1", 65535},     {"65535", 65535},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortFromText(QString::fromLatin1(c.text), 8060), c.port) << c.text;
}

TEST_F(CfgWindowTest, TheAdvancedPageShowsAndStoresTheSettings) {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    // Both settings are set before the window opens, so the checks below show what the window
    // reads when it loads.
    g_settings.rcd_path = "/var/rec/录音";
    g_settings.rtp_red = true;
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
    const uint16_t sipPort = g_settings.local_sip_port;
    EXPECT_EQ(CfgText("sip_port"), QString::number(sipPort));
    EXPECT_EQ(CfgText("rtp_port"), QString::number(g_settings.local_rtp_port_start));
    EXPECT_EQ(CfgText("rcd_path"), "/var/rec/录音");
    EXPECT_TRUE(dynamic_cast<Option*>(CfgFind("rtp_red"))->IsSelected());
    // The folder field cannot be typed into; the folder picker changes it.
    EXPECT_TRUE(dynamic_cast<Edit*>(CfgFind("rcd_path"))->IsReadOnly());

    // Both clicks are needed to bring the advanced controls on screen, because CfgClick fails on a
    // hidden control.
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    CfgFind("sip_port")->SetText(QStringLiteral("0"));
    CfgFind("rtp_port")->SetText(QStringLiteral("70000"));
    CfgClick("adv_apply");
    // "0" falls back to 8060 and "70000" wraps to 4464, as in the PortFromText cases.
    EXPECT_EQ(g_settings.local_sip_port, 8060);
    EXPECT_EQ(g_settings.local_rtp_port_start, 4464);
    EXPECT_EQ(g_settings.rcd_path, "/var/rec/录音");
    // The fields keep what was typed.
    EXPECT_EQ(CfgText("sip_port"), "0");

    CfgFind("rtp_port")->SetText(QStringLiteral("0"));
    CfgClick("adv_apply");
    // The RTP field has its own fallback: "0" becomes 20000, not the 8060 used for SIP.
    EXPECT_EQ(g_settings.local_rtp_port_start, 20000);
}

TEST_F(CfgWindowTest, RtpRedundancySwitchesTheRedCodecAtOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenCfg());
    auto* red = dynamic_cast<Option*>(CfgFind("rtp_red"));
    const bool startTicked = red->IsSelected();
    EXPECT_EQ(startTicked, g_settings.rtp_red);
    std::string applied = RedPlace();
    // When the window opens, the stack already matches the stored setting.
    EXPECT_EQ(applied, startTicked ? "first" : "disabled");
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    for (int step = 1; step <= 3; ++step) {
        // Steps 1 and 3 invert the starting state and step 2 restores it; a start of false gives
        // true, false, true.
        const bool ticked = step % 2 == 1 ? !startTicked : startTicked;
        CfgClick("rtp_red");
        ASSERT_EQ(red->IsSelected(), ticked);
        EXPECT_EQ(RedPlace(), applied) << "the tick alone changes nothing";
        CfgClick("adv_apply");
        EXPECT_EQ(g_settings.rtp_red, ticked);
        // applied is updated so that the next step's no-change check compares against what this
        // apply set.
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

    // An empty answer is how the picker reports a cancel: it is still called once, but neither the
    // setting nor the field changes.
    folderAnswer_ = QString(); // cancelled
    CfgClick("rcd_path_sel");
    EXPECT_EQ(folderPicks_, 1);
    EXPECT_EQ(g_settings.rcd_path, "/old");
    EXPECT_EQ(CfgText("rcd_path"), "/old");

    folderAnswer_ = QStringLiteral("/home/u/通话录音");
    CfgClick("rcd_path_sel");
    // The pick writes the setting at once, without adv_apply.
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
    // This is 301 ASCII characters, so bytes equal characters and only the cut shows in the size.
    folderAnswer_ = "/" + QString(300, QLatin1Char('x'));
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    CfgClick("rcd_path_sel");
    EXPECT_EQ(g_settings.rcd_path.size(), 259u);
}

TEST_F(CfgWindowTest, TheFolderPickerOpensAtTheRecordingFolderOrTheNearestFolderAboveIt) {
    const QString root = QString::fromStdString(home_.root());
    // Only root/录音/2026 exists; "gone/deeper" does not, which makes the picker walk up to 录音.
    ASSERT_TRUE(QDir().mkpath(root + "/录音/2026"));
    StartMain();
    OpenCfgWindow();
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    const struct {
        QString setting;
        QString start;
    } cases[] = {
        {root + "/录音/2026", root + "/录音/2026"},
        {root + "/录音/2026/", root + "/录音/2026"},
        {root + "/录音/gone/deeper", root + "/录音"},
        {QString(), QDir::homePath()},
    };
    for (const auto& c : cases) {
        // The setting holds a std::string, so the case path goes through WideToAnsi as the
        // window's own writes do.
        g_settings.rcd_path = WideToAnsi(c.setting);
        CfgClick("rcd_path_sel");
        EXPECT_EQ(folderStart_.toStdString(), c.start.toStdString()) << c.setting.toStdString();
    }
}

// The real picker, answered by the test once it is up.
TEST_F(CfgWindowTest, TheRealFolderPickerSpeaksChineseAndLeavesTheConfigurationWindowInFront) {
    const QString recordings = QString::fromStdString(home_.root()) + "/录音";
    ASSERT_TRUE(QDir().mkpath(recordings + "/新的"));
    StartMain();
    g_settings.rcd_path = WideToAnsi(recordings);
    OpenCfgWindow();
    CfgClick("cfg_adv");
    CfgClick("cfg_basic_adv");
    // The window is made active first so that the final check, that it is still in front, means
    // something.
    cfg_->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == cfg_; }, 3s));
    // With the fixture's picker cleared, rcd_path_sel shows a real QFileDialog, which the timer
    // below looks for.
    SetFolderPicker(nullptr);

    QString openedAt;
    QWidget* owner = nullptr;
    QStringList buttons;
    QTimer answer;
    answer.setInterval(50);
    // The click does not return while the modal dialog runs. This timer fires inside the dialog's
    // event loop every 50 ms until a visible QFileDialog is the active modal widget.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first so the dialog is read and answered only once.
        answer.stop();
        openedAt = dialog->directory().absolutePath();
        owner = dialog->parentWidget();
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isVisible())
                buttons << button->text();
        QDir().mkpath(QStringLiteral(QZV_SCREENSHOT_DIR));
        dialog->grab().save(QStringLiteral(QZV_SCREENSHOT_DIR "/cfgwin_folder_picker.png"));
        // A subfolder is chosen and the dialog accepted, which lets the click return with that
        // folder.
        dialog->setDirectory(recordings + "/新的");
        static_cast<QDialog*>(dialog)->accept();
    });
    answer.start();
    // A picker that never came up must not hang the test.
    QTimer::singleShot(20s, cfg_, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    CfgClick("rcd_path_sel");

    EXPECT_EQ(openedAt.toStdString(), recordings.toStdString());
    EXPECT_EQ(owner, cfg_.data()) << "owned by the configuration window";
    ASSERT_FALSE(buttons.isEmpty());
    // The range U+4E00–U+9FFF is the CJK Unified Ideographs block; each visible button label must
    // contain at least one of them.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const QString& text : buttons)
        EXPECT_TRUE(text.contains(chinese)) << text.toStdString();
    EXPECT_EQ(g_settings.rcd_path, WideToAnsi(recordings + "/新的"));
    EXPECT_EQ(CfgText("rcd_path").toStdString(), g_settings.rcd_path);
    EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == cfg_; }, 3s))
        << "the configuration window stays in front";
}
