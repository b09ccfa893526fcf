/*
 * Drives a SIPp flood of INVITEs at the program through a cipher relay, then reads what SIPp
 * wrote. start launches SIPp before the relay, because the relay's options need SIPp's address.
 * SIPp's own target is the relay's SIPp-side port, picked in advance. finish or stop ends both.
 * ringing, busy and answers parse the log and the response-time files SIPp leaves in the temporary
 * folder.
 */
#include "invite_flood.h"

#include "udp_ports.h"

#include <QDir>
#include <QFile>

bool InviteFlood::start(const Options& options) {
    if (!folder_.isValid())
        return false;
    seconds_ = options.seconds;
    log_ = folder_.filePath(QStringLiteral("flood.log"));
    // Only kRefusedBusy makes the ringing callers pause; seconds 10 gives 10000 ms, other kinds 0.
    const int ringMs = options.kind == Kind::kRefusedBusy ? options.seconds * 1000 : 0;
    SippProcess::Options sipp{SippScenario("flood_invites.xml"), "", {}};
    // With the defaults, 100 a second for 10 seconds makes 1000 calls.
    sipp.calls = options.rate * options.seconds;
    // A program slower than the rate takes longer.
    sipp.timeoutSeconds = 4 * options.seconds + 60;
    sipp.workingDirectory = folder_.path();
    // Splitting on spaces works because none of these values holds one. The log path is appended
    // after the split because a folder path may contain spaces.
    sipp.extraArgs = QStringLiteral("-set mport %1 -d %2 -r %3 -l %4 -trace_logs -log_file")
                         .arg(PickFreeUdpPort())
                         .arg(ringMs)
                         .arg(options.rate)
                         .arg(3 * options.rate)
                         .split(' ');
    sipp.extraArgs << log_;
    if (options.traceResponseTimes)
        sipp.extraArgs << QStringLiteral("-trace_rtt -rtt_freq 1").split(' ');
    const std::uint16_t relaySippSide = PickFreeUdpPort();
    // SIPp sends to the port reserved for the relay's SIPp side, which the relay binds only once
    // it starts below.
    sipp.extraArgs << QStringLiteral("127.0.0.1:%1").arg(relaySippSide);
    if (!sipp_.start(sipp))
        return false;
    // plainReplies false: SIPp's answers reach the program ciphered.
    CipherRelayProcess::Options relay{sipp_.address(), false};
    relay.programAddress = "127.0.0.1:" + std::to_string(options.programSipPort);
    relay.sippSidePort = relaySippSide;
    return relay_.start(relay);
}

bool InviteFlood::finish() {
    // Same bound as timeoutSeconds in start, in milliseconds: 10 seconds gives 100000.
    const bool ended = sipp_.waitForExit((4 * seconds_ + 60) * 1000);
    relay_.stop();
    return ended;
}

void InviteFlood::stop() {
    sipp_.stop();
    relay_.stop();
}

int InviteFlood::countLogLines(const char* prefix) const {
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        count += line.startsWith(prefix) ? 1 : 0;
    return count;
}

int InviteFlood::ringing() const {
    return countLogLines("ringing");
}

int InviteFlood::busy() const {
    return countLogLines("busy");
}

std::vector<InviteFlood::Answer> InviteFlood::answers() const {
    // Lines "date_ms;response_time_ms;rtd_no" after a header.
    std::vector<Answer> answers;
    const QDir dir(folder_.path());
    for (const QString& name : dir.entryList({QStringLiteral("*_rtt.csv")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(';');
            bool dated = false, timed = false;
            // Lines with fewer than two fields, such as the trailing empty one, are dropped, and
            // so are lines whose fields do not parse, such as the header.
            const Answer answer{fields.size() >= 2 ? fields[0].toDouble(&dated) : 0,
                                fields.size() >= 2 ? fields[1].toDouble(&timed) : 0};
            if (dated && timed)
                answers.push_back(answer);
        }
    }
    return answers;
}
