// The stack brought up from the stored settings, and the start-up timer
// loading the stored accounts.

#include "sip_accounts.h"
#include "skin_texts.h"
#include "storage.h"
#include "telephony_start.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Bringup = TelephonyStart;

// Codec ids offered, best first (disabled codecs left out).
std::vector<std::string> OfferedCodecs() {
    // Room for 64 codecs; count comes back as the number filled in.
    pjsua_codec_info codecs[64];
    unsigned count = 64;
    pjsua_enum_codecs(codecs, &count);
    std::vector<pjsua_codec_info> offered(codecs, codecs + count);
    // Priority 0 is how the stack marks a codec disabled.
    std::erase_if(offered, [](const pjsua_codec_info& c) { return c.priority == 0; });
    // A stable sort keeps the stack's own order among codecs of equal priority.
    std::stable_sort(
        offered.begin(), offered.end(),
        [](const pjsua_codec_info& a, const pjsua_codec_info& b) { return a.priority > b.priority; });
    std::vector<std::string> ids;
    for (const pjsua_codec_info& c : offered)
        ids.emplace_back(c.codec_id.ptr, c.codec_id.slen);
    return ids;
}

TEST_F(Bringup, FreeStoredPortIsUsedWithoutQuestion) {
    const int port = PickFreeUdpPort();
    // Start stores this port, so the stack's transport is expected on exactly it.
    Start(port);
    EXPECT_TRUE(TelephonyRunning());
    EXPECT_EQ(SipTransportPort(), port);
    EXPECT_TRUE(host_.boxes().empty());
    // Right after InitTelephony only the start-up timer runs, at 1000 ms; the accounts load when
    // it fires.
    EXPECT_EQ(host_.armedTimers(), (std::map<int, int>{{kStartupTimerId, 1000}}));
    EXPECT_EQ(host_.recentListLoads, 1);
    EXPECT_EQ(host_.selectedLine, 1);
    EXPECT_EQ(host_.dialFocusCount, 1);
}

struct CodecCase {
    bool rtpRed;
    std::vector<std::string> offered;
};

void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << "rtp_red " << (c.rtpRed ? "on" : "off");
}

class BringupCodecs : public TelephonyStart, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(BringupCodecs, OfferFollowsTheProgramsOrder) {
    // Stored before Start, because LoadSettings inside Start reads it.
    StoreSetting("rtp_red", GetParam().rtpRed ? "1" : "0");
    Start(PickFreeUdpPort());
    EXPECT_EQ(OfferedCodecs(), GetParam().offered);
}

// With rtp_red on, "red" is offered first, ahead of the same three codecs in the same order.
INSTANTIATE_TEST_SUITE_P(
    RtpRed, BringupCodecs,
    ::testing::Values(CodecCase{false, {"G729/8000/1", "PCMA/8000/1", "PCMU/8000/1"}},
                      CodecCase{true, {"red/8000/1", "G729/8000/1", "PCMA/8000/1", "PCMU/8000/1"}}),
    [](const ::testing::TestParamInfo<CodecCase>& param) {
        // Names the cases RtpRed/BringupCodecs.OfferFollowsTheProgramsOrder/Off and /On.
        return std::string(param.param.rtpRed ? "On" : "Off");
    });

TEST_F(Bringup, LevelsComeFromTheSliderValues) {
    StoreSetting("snd_rx_level", "30");
    StoreSetting("snd_tx_level", "100");
    Start(PickFreeUdpPort());
    pjsua_conf_port_info sound;
    // Conference port 0 is the sound device's port in pjsua.
    ASSERT_EQ(pjsua_conf_get_port_info(0, &sound), PJ_SUCCESS);
    // Receive slider 30 is expected to give gain 1.0, and transmit slider 100 gain 22.0.
    EXPECT_FLOAT_EQ(sound.rx_level_adj, 1.0f);
    EXPECT_FLOAT_EQ(sound.tx_level_adj, 22.0f);
    // The stored slider values themselves go back to the window unchanged.
    EXPECT_EQ(host_.micLevelShown, 30);
    EXPECT_EQ(host_.spkLevelShown, 100);
}

TEST_F(Bringup, LogFileIsWrittenAfreshAtEveryStart) {
    const QString log = QString::fromStdString(home_.file("qmx_log.dat"));
    {
        // The inner scope closes the file, so its text is on disk before Start.
        QFile old(log);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left over from the last run\n");
    }
    // Log level 5, so the stack surely writes something.
    Start(PickFreeUdpPort(), 5);
    ShutdownTelephony(); // the stack writes its log through a buffer
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("left over")) << text.left(300).toStdString();
    EXPECT_FALSE(text.isEmpty());
}

// Something that is not a file at the log's name (a link to a file outside
// the folder or to nothing, a folder) is never written through: it goes
// aside unchanged with one message, and the stack writes a log of its own.
TEST_F(Bringup, LogFileNameHoldingSomethingElseGetsALogOfItsOwn) {
    const std::string log = home_.file("qmx_log.dat");
    const std::string outside = home_.root() + "/outside";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* outsideAfter; // nullptr: nothing is there
    };
    // All cases share one folder; the end of each pass removes what it left, so the next case
    // starts with nothing at the log's name.
    for (const Case& c :
         {Case{"a link to a file outside",
               [&] {
                   std::ofstream(outside) << "someone's data\n";
                   ASSERT_EQ(symlink(outside.c_str(), log.c_str()), 0);
               },
               "someone's data\n"},
          Case{"a link to nothing", [&] { ASSERT_EQ(symlink(outside.c_str(), log.c_str()), 0); }, nullptr},
          Case{"a folder", [&] { ASSERT_EQ(mkdir(log.c_str(), 0700), 0); }, nullptr}}) {
        SCOPED_TRACE(c.what);
        // An ASSERT inside make() returns only from the lambda, so the case goes on after a failed
        // setup.
        c.make();
        // Counted before Start, so each case is checked for exactly one new box.
        const size_t boxes = host_.boxes().size();
        Start(PickFreeUdpPort(), 5);
        EXPECT_TRUE(TelephonyRunning());
        ShutdownTelephony(); // the stack writes its log through a buffer
        EXPECT_EQ(host_.boxes().size(), boxes + 1);
        EXPECT_GT(std::filesystem::file_size(log), 0u);
        struct stat st {};
        // lstat, not stat: a link left at the name fails this check even if it points to a regular
        // file.
        EXPECT_TRUE(lstat(log.c_str(), &st) == 0 && S_ISREG(st.st_mode));
        if (c.outsideAfter) {
            std::ifstream in(outside);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.outsideAfter);
        } else {
            // For the link to nothing and the folder, outside must still not exist: the stack did
            // not create a file through the link.
            EXPECT_NE(lstat(outside.c_str(), &st), 0) << "made through the link";
        }
        std::filesystem::remove_all(outside);
        // Removes the log and every entry whose name starts with it, aside copies included.
        for (const auto& entry : std::filesystem::directory_iterator(home_.appDataDir()))
            if (entry.path().filename().string().starts_with("qmx_log.dat"))
                std::filesystem::remove_all(entry.path());
    }
}

// A run that writes nothing leaves the stack running without a log file.
TEST_F(Bringup, StackRunsWithoutALogFileItCannotWrite) {
    const std::string log = home_.file("qmx_log.dat");
    MakeStorageReadOnly("The folder " + home_.appDataDir(), EROFS);
    Start(PickFreeUdpPort(), 5);
    EXPECT_TRUE(TelephonyRunning());
    EXPECT_NE(SipTransportPort(), 0);
    EXPECT_EQ(host_.armedTimers(), (std::map<int, int>{{kStartupTimerId, 1000}}));
    ShutdownTelephony();
    struct stat st {};
    // No log file afterward, and the failure was told in exactly one box.
    EXPECT_NE(stat(log.c_str(), &st), 0);
    EXPECT_EQ(host_.boxes().size(), 1u);
    ResetStorage();
}

TEST_F(Bringup, StartupTimerLoadsTheStoredRows) {
    // A registrar that never answers, so every enabled slot stays "registering".
    HeldUdpPorts silent(1);
    // Bound but never read, so REGISTER requests to this port go unanswered.
    ASSERT_NE(silent.first(), 0);
    const std::string srv = "127.0.0.1:" + std::to_string(silent.first());
    StoreAccountRow(srv, "800", "a", "300", false, true); // disabled: never the default
    StoreAccountRow(srv, "801", "b", "3600", true, true);
    StoreAccountRow(srv, "802", "c", "300", true, false);
    StoreAccountRow(srv, "803", "d", "300", true, true); // a fourth row has no slot
    Start(PickFreeUdpPort());

    // A tray icon being added is taken as the sign that the start-up timer's load has run.
    ASSERT_TRUE(WaitFor([this] { return host_.trayIconsAdded > 0; }, 5s));
    EXPECT_EQ(host_.trayIconsAdded, 1);
    // The start-up timer is no longer armed; the status timer runs at 1000 ms and reregistration
    // at 60000 ms.
    EXPECT_EQ(host_.armedTimers(), (std::map<int, int>{{kStatusTimerId, 1000}, {kReregisterTimerId, 60000}}));

    // Slot 0 holds the disabled row and has no stack account.
    EXPECT_EQ(g_accounts[0].reg_user, "800");
    EXPECT_EQ(g_accounts[0].acc_id, -1);
    EXPECT_EQ(g_accounts[0].status_text, "账号禁用");
    for (int k : {1, 2}) {
        EXPECT_EQ(g_accounts[k].display_user, g_accounts[k].reg_user);
        EXPECT_NE(g_accounts[k].acc_id, -1) << k;
        EXPECT_FALSE(g_accounts[k].online);
        EXPECT_EQ(g_accounts[k].status_text, "注册中..") << k;
    }
    // Row 800 is marked default but disabled, so slot 1 (801), the first enabled default, wins;
    // 803 is also default but gets no slot.
    EXPECT_EQ(g_defaultAccount, 1);

    // One stack account for each enabled row that got a slot: 801 and 802.
    EXPECT_EQ(pjsua_acc_get_count(), 2u);

    // What the stack was given for slot 1.
    pj_pool_t* pool = pjsua_pool_create("test", 1000, 1000);
    // pool holds the strings copied out of the account config and is released at the end.
    pjsua_acc_config cfg;
    ASSERT_EQ(pjsua_acc_get_config(g_accounts[1].acc_id, pool, &cfg), PJ_SUCCESS);
    auto text = [](const pj_str_t& s) { return std::string(s.ptr, s.slen); };
    EXPECT_EQ(text(cfg.id), "sip:801@" + srv);
    EXPECT_EQ(text(cfg.reg_uri), "sip:801@" + srv);
    // The stored text "3600" becomes the number 3600.
    EXPECT_EQ(cfg.reg_timeout, 3600u);
    ASSERT_EQ(cfg.cred_count, 1u);
    // Realm "*" lets this credential answer a challenge from any realm.
    EXPECT_EQ(text(cfg.cred_info[0].realm), "*");
    EXPECT_EQ(text(cfg.cred_info[0].scheme), "digest");
    EXPECT_EQ(text(cfg.cred_info[0].username), "801");
    EXPECT_EQ(text(cfg.cred_info[0].data), "b");
    // Calls take their RTP ports from the stored start port on.
    EXPECT_EQ(cfg.rtp_cfg.port, g_settings.local_rtp_port_start);
    pj_pool_release(pool);
}

TEST_F(Bringup, UnreadableAccountTableStillArmsTheTimers) {
    // With the table gone, reading the accounts fails.
    ASSERT_TRUE(DbExec("drop table account"));
    Start(PickFreeUdpPort());
    ASSERT_TRUE(WaitFor([this] { return host_.trayIconsAdded > 0; }, 5s));
    EXPECT_EQ(host_.armedTimers(), (std::map<int, int>{{kStatusTimerId, 1000}, {kReregisterTimerId, 60000}}));
    // No slot was filled from anywhere.
    for (const AccountRecord& slot : g_accounts) {
        EXPECT_TRUE(slot.reg_srv.empty());
        EXPECT_EQ(slot.acc_id, -1);
    }
    EXPECT_EQ(g_defaultAccount, -1);
    EXPECT_EQ(pjsua_acc_get_count(), 0u);
}

} // namespace
