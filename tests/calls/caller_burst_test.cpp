// A burst of callers far beyond the three lines, sent by a second SIPp through
// a second cipher relay as fast as SIPp can: the program stays up, rings
// three of them, refuses the rest as busy, and then places a normal call.
#include "call_flow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kBurstCallers = 200;

int CountLogLines(const QString& path, const QString& prefix) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += QString::fromLatin1(line).startsWith(prefix) ? 1 : 0;
    return count;
}

int CountRows(const char* sql) {
    int count = -1;
    DbQuery(sql, {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

TEST_F(CallFlow, BurstOfCallersRingsThreeLinesRefusesTheRestAndANormalCallFollows) {
    // SIPp as registrar and, afterwards, as the party the normal call reaches.
    StartWithCallee("call_callee.xml");

    // The callers send their INVITEs all at once, without a rate limit.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("burst.log"));
    SippProcess callers;
    SippProcess::Options options{SippScenario("flood_invites.xml"), "", {}};
    options.calls = kBurstCallers;
    options.timeoutSeconds = 60;
    // The three that ring keep ringing (-d) until every other caller has
    // been refused: each refusal writes a history row, a few ms on a disk.
    options.extraArgs = {"-set",      "mport",  QString::number(media_.port()), "-d",
                         "20000",     "-users", QString::number(kBurstCallers), "-trace_logs",
                         "-log_file", log};
    CipherRelayProcess callersRelay;
    ASSERT_NO_FATAL_FAILURE(StartCallers(callers, callersRelay, options));

    // Three callers ring, one per line, while the others are refused.
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] != -1 && g_callIds[1] != -1 && g_callIds[2] != -1; }, 20s));
    ASSERT_TRUE(callers.waitForExit(60000));
    EXPECT_EQ(callers.exitCode(), 0) << callers.output().toStdString() << callers.errors().toStdString();
    EXPECT_EQ(CountLogLines(log, QStringLiteral("ringing")), 3);
    EXPECT_EQ(CountLogLines(log, QStringLiteral("busy")), kBurstCallers - 3);

    // Every caller has one incoming row, also when its INVITE came again
    // because the 486 was slow; only the current line's caller was marked as
    // ringing (180 seen), the others stay at answered 0.
    EXPECT_EQ(CountRows("select count(*) as n from history where type = 2"), kBurstCallers);
    EXPECT_EQ(CountRows("select count(*) as n from history where type = 2 and answered = 2"), 1);
    ASSERT_TRUE(
        WaitFor([this] { return window_.text("stat_callin").endsWith(QStringLiteral(" 未接")); }, 10s))
        << window_.text("stat_callin").toStdString();

    // The ringing callers cancelled: the lines are free again.
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1 && g_callIds[1] == -1 && g_callIds[2] == -1; }, 15s));

    // A normal call reaches the other party, rings and is answered.
    Dial("1001");
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫振铃.."));
    ASSERT_TRUE(WaitForText("stat_callout", "呼叫建立：00:00:00"));
    ASSERT_TRUE(WaitFor([] { return g_callIds[0] == -1; }, 15s));
    EXPECT_EQ(LastHistoryRow().number, "1001");
    EXPECT_EQ(LastHistoryRow().answered, 1);
    ExpectSippPassed();

    std::string integrity;
    DbQuery("pragma integrity_check", {},
            [&integrity](const DbRow& row) { row.ReadText("integrity_check", integrity); });
    EXPECT_EQ(integrity, "ok");
}

} // namespace
