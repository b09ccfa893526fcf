// Floods the program with INVITEs from SIPp (through the cipher relay) as
// fast as SIPp can send them while the program answers, and reports the
// process's resident memory (before, its peak, after, a minute after) and open descriptors
// before and after, the stack's pools in use before, after and once the
// stack's transactions have ended, the rate reached and the longest stall of
// the UI thread's event loop.
//
// The callers that find a line ring for a while (a second by default; 0 makes
// every ringing call a quick INVITE and CANCEL, the most sockets a flood can
// make the program open and close) and cancel; every other caller must be
// refused with 486. The program runs as users run it:
// its own stack build and settings, its own callbacks.
//
// Usage: qzv_invite_flood_soak [invites, default 10000] [concurrent, default 500]
//                              [ring ms, default 1000] [stack log level, default 1]
#include "call_window.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "lines.h"
#include "resident_memory.h"
#include "settings_store.h"
#include "sipp_process.h"
#include "stack.h"
#include "telephony_host.h"
#include "temp_data_home.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <accounts.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

// What each open descriptor refers to (a file, socket:[inode], pipe:[inode]).
QStringList OpenDescriptors() {
    QStringList targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        targets << QFile::symLinkTarget(fds.filePath(fd));
    return targets;
}

int CountLogLines(const QString& path, const char* prefix) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

// Pools the stack's pool factory has handed out and not yet taken back.
std::size_t StackPoolsInUse() {
    // pjsua's factory is the first member of its caching pool.
    return reinterpret_cast<const pj_caching_pool*>(pjsua_get_pool_factory())->used_count;
}

int HistoryRows() {
    int count = 0;
    DbQuery("select count(*) as n from history", {}, [&count](const DbRow& row) { row.ReadInt("n", count); });
    return count;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int invites = argc > 1 ? std::max(10, std::atoi(argv[1])) : 10000;
    const int concurrent = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    const int ringMs = argc > 3 ? std::max(0, std::atoi(argv[3])) : 1000;
    const std::string logLevel = argc > 4 ? argv[4] : "1";

    TempDataHome home;
    TelephonyHost host;
    CallWindow window;
    PrepareProgramStart();
    UseNullSoundDevice(true);

    SippProcess registrar;
    SippProcess::Options registrarOptions{SippScenario("registrar_reply_200.xml"), "801", {}};
    registrarOptions.timeoutSeconds = 3600;
    CipherRelayProcess relay;
    if (!registrar.start(registrarOptions) || !relay.start({registrar.address(), false})) {
        std::fprintf(stderr, "could not start the registrar and its relay\n");
        return 1;
    }
    const uint16_t sipPort = PickFreeUdpPort();
    StoreAccountRow(relay.address(), "801", "pw", "300", true, true);
    StoreSetting("local_sip_port", std::to_string(sipPort));
    StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
    StoreSetting("log_level", logLevel); // errors only by default: a flood would otherwise measure the log
    LoadSettings();
    if (!InitTelephony() || !WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s)) {
        std::fprintf(stderr, "the account did not register\n");
        return 1;
    }
    PumpEventsFor(1s);
    const long rssBefore = ResidentKilobytes();
    const std::size_t poolsBefore = StackPoolsInUse();
    const QStringList fdsBefore = OpenDescriptors();
    const int rowsBefore = HistoryRows();

    // The UI thread's loop: the longest gap between two ticks of a 10 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestStallMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });

    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("flood.log"));
    const uint16_t relaySippSide = PickFreeUdpPort();
    SippProcess callers;
    SippProcess::Options options{SippScenario("flood_invites.xml"), "", {}};
    options.calls = invites;
    options.timeoutSeconds = 3600;
    // A caller that finds a line rings for ringMs (-d) and cancels.
    options.extraArgs = {"-set",
                         "mport",
                         QString::number(PickFreeUdpPort()),
                         "-d",
                         QString::number(ringMs),
                         "-users",
                         QString::number(concurrent),
                         "-trace_logs",
                         "-log_file",
                         log};
    options.extraArgs << QStringLiteral("127.0.0.1:%1").arg(relaySippSide);
    CipherRelayProcess callersRelay;
    CipherRelayProcess::Options relayOptions{"", false};
    relayOptions.programAddress = "127.0.0.1:" + std::to_string(sipPort);
    relayOptions.sippSidePort = relaySippSide;
    if (!callers.start(options)) {
        std::fprintf(stderr, "could not start the callers\n");
        return 1;
    }
    relayOptions.sippAddress = callers.address();
    if (!callersRelay.start(relayOptions)) {
        std::fprintf(stderr, "could not start the callers' relay\n");
        return 1;
    }
    sinceTick.start();
    tick.start(10);
    QElapsedTimer flood;
    flood.start();
    if (!callers.waitForExit(3600 * 1000)) {
        std::fprintf(stderr, "the callers did not finish\n");
        return 1;
    }
    const double seconds = static_cast<double>(flood.elapsed()) / 1000.0;
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    tick.stop();
    callersRelay.stop(); // its pipes were not open before either
    // Ended calls give their sockets back; let the stack's timers run out.
    WaitFor([] { return g_callIds[0] == -1 && g_callIds[1] == -1 && g_callIds[2] == -1; }, 10s);
    PumpEventsFor(2s);
    const long rssAfter = ResidentKilobytes();
    const QStringList fdsAfter = OpenDescriptors();
    const std::size_t poolsAfter = StackPoolsInUse();
    // A cancelled call's dialog lives on with its CANCEL's transaction, which
    // keeps answering copies for 64 x T1 = 32 s over UDP.
    QElapsedTimer settling;
    settling.start();
    WaitFor([&] { return StackPoolsInUse() <= poolsBefore; }, 40s);
    const double settledSeconds = static_cast<double>(settling.elapsed()) / 1000.0;
    const std::size_t poolsSettled = StackPoolsInUse();
    const long rssSettled = ResidentKilobytes();
    // What the program gives back within a minute of the flood's end.
    PumpEventsFor(std::chrono::milliseconds(std::max<qint64>(0, 60000 - sinceFlood.elapsed())));
    const long rssMinuteLater = ResidentKilobytes();

    const int ringing = CountLogLines(log, "ringing");
    const int busy = CountLogLines(log, "busy");
    std::printf(
        "%d INVITEs in %.1f s (%.0f/s, up to %d at once, ringing %d ms): %d rang, %d refused with 486, "
        "SIPp exit %d\n",
        invites, seconds, invites / seconds, concurrent, ringMs, ringing, busy, callers.exitCode());
    std::printf("history rows written: %d\n", HistoryRows() - rowsBefore);
    std::printf("RSS before %ld kB, peak %ld kB, after %ld kB (%+ld kB)\n", rssBefore,
                PeakResidentKilobytes(), rssAfter, rssAfter - rssBefore);
    std::printf("stack pools in use before %zu, after %zu, %.0f s later %zu (RSS then %ld kB)\n", poolsBefore,
                poolsAfter, settledSeconds, poolsSettled, rssSettled);
    std::printf("RSS a minute after the flood: %ld kB (%+ld kB against before)\n", rssMinuteLater,
                rssMinuteLater - rssBefore);
    std::printf("open descriptors before %lld, after %lld\n", static_cast<long long>(fdsBefore.size()),
                static_cast<long long>(fdsAfter.size()));
    QStringList added = fdsAfter;
    for (const QString& target : fdsBefore)
        added.removeOne(target);
    for (const QString& target : added)
        std::printf("  new: %s\n", qPrintable(target));
    if (callers.exitCode() != 0)
        std::printf("SIPp's errors (last lines):\n%s\n", qPrintable(callers.errors().right(3000)));
    std::printf("longest stall of the UI loop: %lld ms\n", static_cast<long long>(longestStallMs));
    ShutdownTelephony();
    return callers.exitCode() == 0 && ringing + busy == invites ? 0 : 1;
}
