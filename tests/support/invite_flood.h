#pragma once

#include "cipher_relay_process.h"
#include "sipp_process.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

// SIPp callers (flood_invites.xml) sending INVITEs to the program's SIP port
// through a cipher relay, as the PBX passes callers on.
class InviteFlood {
public:
    enum class Kind {
        // The first two callers keep ringing, holding the lines a call in
        // progress leaves; every later caller is refused with 486.
        kRefusedBusy,
        // A caller that rings cancels at once.
        kInviteAndCancel,
    };
    struct Options {
        Kind kind = Kind::kRefusedBusy;
        std::uint16_t programSipPort = 0;
        // New callers a second. Each caller waits a second before its
        // INVITE; beyond three seconds' callers waiting at once, a program
        // answering fewer is sent fewer.
        int rate = 100;
        // rate x seconds callers in all; the ringing callers of kRefusedBusy
        // ring that long.
        int seconds = 10;
        // Each answer's time goes to a file (answers()).
        bool traceResponseTimes = false;
    };

    bool start(const Options& options);
    // Waits (pumping the Qt loop) until every caller has been answered and
    // the ringing ones have cancelled, and SIPp has exited.
    bool finish();
    // Ends SIPp and the relay at once; the program keeps what it has received.
    void stop();

    // Callers that the program answered, from SIPp's log so far.
    int ringing() const;
    int busy() const;
    // Each answer to a caller (180 or 486) once SIPp has exited: when it
    // came, from SIPp's start, and how long after the INVITE.
    struct Answer {
        double atMs;
        double afterMs;
    };
    std::vector<Answer> answers() const;

private:
    int countLogLines(const char* prefix) const;

    QTemporaryDir folder_;
    QString log_;
    int seconds_ = 0;
    SippProcess sipp_;
    CipherRelayProcess relay_;
};
