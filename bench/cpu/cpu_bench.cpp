// What the program costs in a call and at rest, next to pjproject's own pjsua
// on the same stack build: CPU time (% of one core) and wake-ups per second
// (voluntary + involuntary context switches of all threads, from /proc).
//
// In one run, one after another:
//   before at rest    (with --before) another build of the program, as below
//   program at rest   the real program under Xvfb with its window shown,
//                     registered through the cipher relay with SIPp, no call
//   pjsua at rest     pjsua registered with the same SIPp directly, no call
//   before in call    (with --before) as below
//   program in call   the program in a G.729 call typed on its keyboard
//                     (xdotool) through the relay to SIPp
//   pjsua in call     pjsua calling the same SIPp directly
//   before after call (with --before) as below
//   program after call  the program at rest again after a call in which a
//                     digit was pressed (xdotool) and that SIPp ended, from
//                     kSoundAutoCloseSeconds + 2 s after the BYE (the sound
//                     device's idle time, then the stack closes it, which
//                     takes it over a second on PortAudio)
// SIPp is the registrar (expiry 300 s for both) and answers calls with G.729,
// echoing the RTP it receives (-rtp_echo). Every phase is measured for the
// same number of seconds after it has settled.
//
// Usage: qzv_cpu_bench [--seconds N] [--pjsua PATH] [--before PATH] [--threads]
//                      [--sound-card]
//   --seconds  length of each measurement (default 60)
//   --pjsua    the pjsua to run; by default it is built on demand from the
//              stack's kept source by bench/cpu/build-pjsua.sh
//   --before   another build of the program (say, of the main branch) to
//              measure the same way, side by side
//   --threads  also print the wake-ups per second and CPU of each
//              thread name
//   --sound-card  the program's audio on the tests' sound card without
//              hardware (tests/support/test_sound_card.h), a real ALSA device
//              paced like a card, instead of the null device it runs on when
//              the machine has none; pjsua runs as without it
#include "carried_files.h"
#include "child_process.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "media_settings.h"
#include "sipp_process.h"
#include "temp_data_home.h"
#include "test_sound_card.h"
#include "udp_ports.h"
#include "wait_for.h"
#include "x_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The registration expiry of the program's account and of pjsua, seconds.
constexpr int kBenchRegExpiry = 300;

// ---- Measuring a process from /proc ----

struct ThreadCounts {
    std::string name;
    long long switches = 0;
    long long cpuTicks = 0;
};

struct ProcessSample {
    std::chrono::steady_clock::time_point when;
    long long cpuTicks = 0; // user + system time of all threads, dead ones too
    std::map<int, ThreadCounts> threads;
};

// User + system time in clock ticks from a stat file of proc(5).
long long CpuTicks(const std::string& statFile) {
    std::ifstream stat(statFile);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold blanks, in brackets.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    // Fields 3.. of proc(5): utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            utime = std::atoll(field.c_str());
        else if (number == 15)
            stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

std::optional<ThreadCounts> ReadThread(const std::string& dir) {
    std::ifstream status(dir + "/status");
    if (!status)
        return std::nullopt;
    ThreadCounts counts;
    counts.cpuTicks = CpuTicks(dir + "/stat");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Name:", 0) == 0)
            counts.name = line.substr(line.find_first_not_of(" \t", 5));
        else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                 line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            counts.switches += std::atoll(line.c_str() + line.find(':') + 1);
    }
    return counts;
}

ProcessSample Sample(pid_t pid) {
    ProcessSample sample;
    sample.when = std::chrono::steady_clock::now();
    sample.cpuTicks = CpuTicks("/proc/" + std::to_string(pid) + "/stat");
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (auto counts = ReadThread((tasks + QLatin1Char('/') + tid).toStdString()))
            sample.threads[tid.toInt()] = *counts;
    }
    return sample;
}

struct Usage {
    double cpuPercent = 0;
    double wakeupsPerSecond = 0;
    // By thread name: wake-ups per second and CPU % of a core.
    std::map<std::string, std::pair<double, double>> byThreadName;
};

// Runs the Qt loop for the given time without spinning, so that this process
// adds as little as it can to the machine's load while it measures.
void Wait(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

Usage Measure(pid_t pid, std::chrono::seconds length) {
    const ProcessSample before = Sample(pid);
    Wait(length);
    const ProcessSample after = Sample(pid);
    const double seconds = std::chrono::duration<double>(after.when - before.when).count();
    Usage usage;
    usage.cpuPercent =
        100.0 * double(after.cpuTicks - before.cpuTicks) / double(sysconf(_SC_CLK_TCK)) / seconds;
    long long switches = 0;
    for (const auto& [tid, counts] : after.threads) {
        const auto earlier = before.threads.find(tid);
        const bool known = earlier != before.threads.end();
        const long long delta = counts.switches - (known ? earlier->second.switches : 0);
        const long long ticks = counts.cpuTicks - (known ? earlier->second.cpuTicks : 0);
        switches += delta;
        auto& [wakeups, cpu] = usage.byThreadName[counts.name];
        wakeups += double(delta) / seconds;
        cpu += 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / seconds;
    }
    usage.wakeupsPerSecond = double(switches) / seconds;
    return usage;
}

// ---- The peers ----

struct Bench {
    std::chrono::seconds length{60};
    QString pjsuaPath;
    XServer x;
    SippProcess sipp;
    uint16_t echoPort = 0;
    CipherRelayProcess relay;
    TempDataHome home;
    std::optional<TestSoundCard> card;

    QProcessEnvironment DisplayEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.root()));
        if (card)
            card->addTo(env);
        return env;
    }

    QString XDoTool(const QStringList& args) const {
        QProcess tool;
        tool.setProcessEnvironment(DisplayEnvironment());
        tool.start(QStringLiteral("xdotool"), args);
        tool.waitForFinished(15000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    static int LastCallId() {
        int id = 0;
        DbQuery("select max(id) as id from history", {}, [&id](const DbRow& row) { row.ReadInt("id", id); });
        return id;
    }

    static bool CallAnsweredAfter(int id) {
        int answered = 0;
        DbQuery("select count(*) as answered from history where id > ? and answered = 1",
                {std::to_string(id)}, [&answered](const DbRow& row) { row.ReadInt("answered", answered); });
        return answered > 0;
    }

    // Ended after it was answered: its row has its length.
    static bool CallEndedAfter(int id) {
        int ended = 0;
        DbQuery("select count(*) as ended from history where id > ? and answered = 1 and length != '0'",
                {std::to_string(id)}, [&ended](const DbRow& row) { row.ReadInt("ended", ended); });
        return ended > 0;
    }

    // The program as a user starts it, its window found on the X server,
    // registered once its REGISTER has passed the relay and the answer had
    // time to come back.
    bool StartProgram(const QString& path, QProcess& program, QString& window) {
        const qsizetype relayed = relay.logLines().size();
        program.setProcessEnvironment(DisplayEnvironment());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(path, {});
        if (!program.waitForStarted(5000))
            return false;
        window = XDoTool({"search", "--sync", "--name", "KORVEL QZV T47"}).section(u'\n', 0, 0);
        if (window.isEmpty() || !WaitFor([&] { return relay.logLines().size() > relayed; }, 20s)) {
            std::fprintf(stderr, "program: no window or no registration\n%s\n",
                         program.readAll().constData());
            StopChildProcess(program);
            return false;
        }
        Wait(2s);
        return true;
    }

    std::optional<Usage> ProgramAtRest(const QString& path) {
        QProcess program;
        QString window;
        if (!StartProgram(path, program, window))
            return std::nullopt;
        Wait(1s); // the first status ticks after the registration
        const Usage usage = Measure(static_cast<pid_t>(program.processId()), length);
        StopChildProcess(program);
        return usage;
    }

    // The program started as above, a number typed on its keyboard and
    // Return: true once the call is connected (its history row is marked
    // answered).
    bool StartProgramInCall(const QString& path, const char* number, QProcess& program) {
        QString window;
        const int lastCall = LastCallId();
        if (!StartProgram(path, program, window))
            return false;
        XDoTool({"windowfocus", "--sync", window});
        XDoTool({"type", "--delay", "80", number});
        XDoTool({"key", "Return"});
        if (!WaitFor([lastCall] { return CallAnsweredAfter(lastCall); }, 20s)) {
            std::fprintf(stderr, "program: the call did not connect\n%s\n", program.readAll().constData());
            return false;
        }
        return true;
    }

    std::optional<Usage> ProgramInCall(const QString& path) {
        QProcess program;
        if (!StartProgramInCall(path, "1001", program))
            return std::nullopt;
        Wait(2s);
        const Usage usage = Measure(static_cast<pid_t>(program.processId()), length);
        XDoTool({"key", "Escape"});
        Wait(1s);
        StopChildProcess(program);
        return usage;
    }

    // A call to 1002, which SIPp ends three seconds after its answer, with a
    // digit pressed in it; measured once the program has had the time to
    // close its sound device.
    std::optional<Usage> ProgramAfterCall(const QString& path) {
        QProcess program;
        const int lastCall = LastCallId();
        if (!StartProgramInCall(path, "1002", program))
            return std::nullopt;
        Wait(500ms);
        XDoTool({"key", "5"});
        if (!WaitFor([lastCall] { return CallEndedAfter(lastCall); }, 20s)) {
            std::fprintf(stderr, "program: SIPp did not end the call\n%s\n", program.readAll().constData());
            return std::nullopt;
        }
        Wait(std::chrono::seconds(kSoundAutoCloseSeconds) + 2s);
        const Usage usage = Measure(static_cast<pid_t>(program.processId()), length);
        StopChildProcess(program);
        return usage;
    }

    // pjsua with the program's media settings. Where it differs:
    // - codecs: pjsua offers G.729 first and its other codecs after it; the
    //   program offers its redundant G.729 entry, G.729, PCMA and PCMU. SIPp
    //   answers G.729 to both, so both run G.729 with the stack's default
    //   jitter buffer (the program changes the buffer only for its redundant
    //   payload type);
    // - the conference bridge's frame length is pjsua's built-in default,
    //   which the stack's build settings make 20 ms, as the program sets it;
    // - the null device (--null-audio) only in the call: pjsua opens it at
    //   start-up and never closes it until a call has ended, whereas the
    //   program runs it only while a call has media; at rest pjsua runs
    //   without any sound device, which is how its own idle auto-close leaves
    //   it;
    // - at rest it registers with SIPp directly (no cipher relay), with the
    //   program's expiry and pjsua's keep-alive default, which is the
    //   program's too (15 s).
    QStringList PjsuaArgs(bool inCall) const {
        QStringList args{QStringLiteral("--quality=%1").arg(kMediaQuality),
                         QStringLiteral("--clock-rate=%1").arg(kConferenceClockRate),
                         QStringLiteral("--snd-auto-close=%1").arg(kSoundAutoCloseSeconds),
                         QStringLiteral("--add-codec=G729"),
                         QStringLiteral("--local-port=%1").arg(PickFreeUdpPort()),
                         QStringLiteral("--rtp-port=%1").arg(PickFreeUdpPort()),
                         QStringLiteral("--no-tcp"),
                         QStringLiteral("--log-level=3"),
                         QStringLiteral("--app-log-level=3")};
        if (kMediaNoVad)
            args << QStringLiteral("--no-vad");
        const QString sippAddress = QString::fromStdString(sipp.address());
        if (inCall)
            args << QStringLiteral("--null-audio") << QStringLiteral("--max-calls=1")
                 << QStringLiteral("sip:1001@%1").arg(sippAddress);
        else
            args << QStringLiteral("--registrar=sip:%1").arg(sippAddress)
                 << QStringLiteral("--id=sip:801@%1").arg(sippAddress) << QStringLiteral("--realm=*")
                 << QStringLiteral("--username=801") << QStringLiteral("--password=pw")
                 << QStringLiteral("--reg-timeout=%1").arg(kBenchRegExpiry);
        return args;
    }

    std::optional<Usage> Pjsua(bool inCall) {
        QProcess pjsua;
        pjsua.setProcessChannelMode(QProcess::MergedChannels);
        // pjsua's own log on a pipe would wait in its buffer: stdbuf makes it
        // line by line (and execs pjsua, so the process measured is pjsua).
        pjsua.start(QStringLiteral("stdbuf"),
                    QStringList{QStringLiteral("-oL"), pjsuaPath} + PjsuaArgs(inCall));
        if (!pjsua.waitForStarted(5000))
            return std::nullopt;
        QByteArray output;
        auto seen = [&](const char* text) {
            output += pjsua.readAll();
            return output.contains(text);
        };
        const char* ready = inCall ? "state changed to CONFIRMED" : "registration success";
        if (!WaitFor([&] { return seen(ready) || pjsua.state() == QProcess::NotRunning; }, 20s) ||
            !seen(ready)) {
            std::fprintf(stderr, "pjsua did not get ready:\n%s\nSIPp:\n%s\n%s\n", output.constData(),
                         sipp.output().toLocal8Bit().constData(), sipp.errors().toLocal8Bit().constData());
            StopChildProcess(pjsua);
            return std::nullopt;
        }
        Wait(2s);
        const Usage usage = Measure(static_cast<pid_t>(pjsua.processId()), length);
        pjsua.write(inCall ? "h\nq\n" : "q\n");
        if (!pjsua.waitForFinished(10000))
            StopChildProcess(pjsua);
        return usage;
    }
};

QString BuildPjsua() {
    const QString out = QStringLiteral(QZV_BENCH_BINARY_DIR "/pjsua");
    QProcess build;
    build.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    build.start(QStringLiteral("bash"), {QStringLiteral(QZV_BENCH_SOURCE_DIR "/build-pjsua.sh"), out});
    if (!build.waitForFinished(-1) || build.exitCode() != 0)
        return {};
    return out;
}

void PrintRow(const char* what, const std::optional<Usage>& usage) {
    if (usage)
        std::printf("%-18s %14.2f %14.1f\n", what, usage->cpuPercent, usage->wakeupsPerSecond);
    else
        std::printf("%-18s %14s %14s\n", what, "failed", "failed");
}

void PrintRatio(const char* what, const std::optional<Usage>& program, const std::optional<Usage>& pjsua) {
    if (!program || !pjsua || pjsua->cpuPercent <= 0 || pjsua->wakeupsPerSecond <= 0)
        return;
    std::printf("%-18s %13.2fx %13.2fx   (goal <= 1.2x)\n", what, program->cpuPercent / pjsua->cpuPercent,
                program->wakeupsPerSecond / pjsua->wakeupsPerSecond);
}

// The threads of one phase, the busiest waker first.
void PrintThreads(const char* what, const std::optional<Usage>& usage) {
    if (!usage)
        return;
    std::vector<std::pair<std::string, std::pair<double, double>>> rows(usage->byThreadName.begin(),
                                                                        usage->byThreadName.end());
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::printf("  %s:", what);
    for (const auto& [name, figures] : rows)
        std::printf("  %s %.1f/s %.2f%%", name.c_str(), figures.first, figures.second);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Bench bench;
    bool threads = false;
    QString before;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            bench.length = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--pjsua" && i + 1 < argc)
            bench.pjsuaPath = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--before" && i + 1 < argc)
            before = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--threads")
            threads = true;
        else if (arg == "--sound-card")
            bench.card.emplace();
        else {
            std::fprintf(
                stderr, "usage: %s [--seconds N] [--pjsua PATH] [--before PATH] [--threads] [--sound-card]\n",
                argv[0]);
            return 2;
        }
    }
    for (const char* tool : {"Xvfb", "xdotool", "sipp"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing (scripts/install-packages.sh installs it)\n", tool);
            return 1;
        }
    }
    if (bench.pjsuaPath.isEmpty())
        bench.pjsuaPath = BuildPjsua();
    if (bench.pjsuaPath.isEmpty()) {
        std::fprintf(stderr, "pjsua could not be built\n");
        return 1;
    }
    if (bench.card && !bench.card->ok()) {
        std::fprintf(stderr, "the sound card could not be set up\n");
        return 1;
    }
    if (!bench.home.ok() || !bench.x.start()) {
        std::fprintf(stderr, "no data folder or no X server\n");
        return 1;
    }

    bench.echoPort = PickFreeUdpPort();
    SippProcess::Options options{QZV_BENCH_SOURCE_DIR "/uas_g729_echo.xml",
                                 "1001",
                                 {"-rtp_echo", "-mp", QString::number(bench.echoPort)}};
    options.calls = 1000;
    options.timeoutSeconds = static_cast<int>(bench.length.count()) * 8 + 600;
    if (!bench.sipp.start(options) || !bench.relay.start({bench.sipp.address(), false})) {
        std::fprintf(stderr, "SIPp or the cipher relay did not start\n%s\n",
                     bench.sipp.output().toLocal8Bit().data());
        return 1;
    }

    // The per-user folder as the program finds it: the carried files, free
    // ports and the account.
    PrepareUserFiles();
    OpenDatabase();
    if (!g_db ||
        !DbExec("update system set local_sip_port = ?, local_rtp_port_start = ?",
                {std::to_string(PickFreeUdpPort()), std::to_string(PickFreeUdpPort())}) ||
        !DbExec("insert into account (reg_srv, reg_user, reg_pwd, reg_timeout, is_enable, is_default) "
                "values (?, '801', 'pw', ?, 1, 1)",
                {bench.relay.address(), std::to_string(kBenchRegExpiry)})) {
        std::fprintf(stderr, "the program's database could not be prepared\n");
        return 1;
    }

    std::printf("each phase measured for %lld s; machine load at start: ",
                static_cast<long long>(bench.length.count()));
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");

    const QString program = QStringLiteral(QZV_PROGRAM);
    const bool withBefore = !before.isEmpty();
    std::optional<Usage> beforeRest;
    std::optional<Usage> beforeCall;
    std::optional<Usage> beforeAfterCall;
    if (withBefore)
        beforeRest = bench.ProgramAtRest(before);
    const std::optional<Usage> programRest = bench.ProgramAtRest(program);
    const std::optional<Usage> pjsuaRest = bench.Pjsua(false);
    if (withBefore)
        beforeCall = bench.ProgramInCall(before);
    const std::optional<Usage> programCall = bench.ProgramInCall(program);
    const std::optional<Usage> pjsuaCall = bench.Pjsua(true);
    if (withBefore)
        beforeAfterCall = bench.ProgramAfterCall(before);
    const std::optional<Usage> programAfterCall = bench.ProgramAfterCall(program);

    std::printf("%-18s %14s %14s\n", "", "CPU % of core", "wake-ups/s");
    if (withBefore)
        PrintRow("before in call", beforeCall);
    PrintRow("program in call", programCall);
    PrintRow("pjsua in call", pjsuaCall);
    PrintRatio("ratio in call", programCall, pjsuaCall);
    if (withBefore)
        PrintRow("before at rest", beforeRest);
    PrintRow("program at rest", programRest);
    PrintRow("pjsua at rest", pjsuaRest);
    PrintRatio("ratio at rest", programRest, pjsuaRest);
    if (withBefore)
        PrintRow("before after call", beforeAfterCall);
    PrintRow("program after call", programAfterCall);
    if (threads) {
        std::printf("by thread name, wake-ups/s and CPU %% of a core:\n");
        if (withBefore)
            PrintThreads("before in call", beforeCall);
        PrintThreads("program in call", programCall);
        PrintThreads("pjsua in call", pjsuaCall);
        if (withBefore)
            PrintThreads("before at rest", beforeRest);
        PrintThreads("program at rest", programRest);
        PrintThreads("pjsua at rest", pjsuaRest);
        if (withBefore)
            PrintThreads("before after call", beforeAfterCall);
        PrintThreads("program after call", programAfterCall);
    }
    std::printf("machine load at end: ");
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg");
    const bool beforeOk = !withBefore || (beforeRest && beforeCall && beforeAfterCall);
    return beforeOk && programRest && pjsuaRest && programCall && pjsuaCall && programAfterCall ? 0 : 1;
}
