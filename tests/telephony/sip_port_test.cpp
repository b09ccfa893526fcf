// The SIP port taken by another program: the next ten ports are tried.

#include "database_file.h"
#include "skin_texts.h"
#include "telephony_start.h"

#include <QFile>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using SipPort = TelephonyStart;

TEST_F(SipPort, TakenPortMovesToTheNextAfterYes) {
    std::unique_ptr<HeldUdpPorts> taken;
    do
        taken = std::make_unique<HeldUdpPorts>(1);
    while (taken->first() != 0 && !UdpPortFree(taken->first() + 1));
    ASSERT_NE(taken->first(), 0);
    host_.answerQuestionsWith(true);
    Start(taken->first());

    ASSERT_EQ(host_.boxes().size(), 1u);
    const TelephonyHost::Box& box = host_.boxes()[0];
    EXPECT_EQ(box.text, MainSkinTexts().value("uistr_dbrun"));
    EXPECT_FALSE(box.text.isEmpty());
    EXPECT_TRUE(box.caption.isEmpty());
    EXPECT_TRUE(box.yesNo);
    EXPECT_TRUE(box.questionIcon);
    EXPECT_EQ(SipTransportPort(), taken->first() + 1);
    // For this run only: the stored port stays.
    EXPECT_EQ(g_settings.local_sip_port, taken->first());
    EXPECT_TRUE(TelephonyRunning());
}

TEST_F(SipPort, ElevenTakenPortsLeaveTheProgramRunningWithoutTransport) {
    HeldUdpPorts taken(11);
    ASSERT_NE(taken.first(), 0);
    Start(taken.first());
    EXPECT_TRUE(host_.boxes().empty());
    EXPECT_EQ(SipTransportPort(), 0);
    EXPECT_TRUE(TelephonyRunning());
    EXPECT_EQ(host_.armedTimers(), (std::map<int, int>{{kStartupTimerId, 1000}}));
}

TEST_F(SipPort, NoPortIsTriedBeyondTheLastOne) {
    HeldUdpPorts last(65535, 1);
    ASSERT_EQ(last.first(), 65535) << "port 65535 is in use elsewhere";
    Start(65535);
    EXPECT_TRUE(host_.boxes().empty());
    EXPECT_EQ(SipTransportPort(), 0);
}

// The ended process leaves its database whole, as every end through exit
// does: the log copied into the file, which is back in the rollback-journal
// mode with nothing beside it.
TEST_F(SipPort, NoAtTheQuestionEndsTheProgramWithCodeOne) {
    HeldUdpPorts taken(1);
    ASSERT_NE(taken.first(), 0);
    host_.answerQuestionsWith(false);
    // The ending process is the file's one user, as the program is.
    sqlite3_close(g_db);
    g_db = nullptr;
    EXPECT_EXIT(
        {
            OpenDatabase();
            Start(taken.first(), 1);
        },
        ::testing::ExitedWithCode(1), "");
    const std::string db = home_.file("qmx3.dat");
    EXPECT_NE(access((db + "-wal").c_str(), F_OK), 0);
    EXPECT_NE(access((db + "-shm").c_str(), F_OK), 0);
    EXPECT_EQ(FileValue(db, "PRAGMA journal_mode"), "delete");

    QFile log(QString::fromStdString(home_.file("qmx_log.dat")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("port in use, user canceled!")) << text.toStdString();
    const QByteArray status = "status=" + QByteArray::number(PJ_STATUS_FROM_OS(EADDRINUSE));
    EXPECT_TRUE(text.contains(status)) << text.toStdString();
}

} // namespace
