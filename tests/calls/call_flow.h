#pragma once

// Calls end to end: the telephony core started as the program starts it, its
// account registered through the cipher relay with SIPp on 127.0.0.1, which
// plays the other party.
#include "telephony_start.h"

#include "call_window.h"
#include "cipher_relay_process.h"
#include "lines.h"
#include "rtp_peer.h"
#include "sipp_process.h"

#include <QStringList>
#include <chrono>
#include <string>

using namespace std::chrono_literals;

struct HistoryRow {
    std::string number;
    int type = -1;
    std::string length;
    int answered = -1;
};

inline HistoryRow LastHistoryRow() {
    HistoryRow row;
    DbQuery("select * from history order by id desc limit 1", {}, [&row](const DbRow& r) {
        r.ReadText("number", row.number);
        r.ReadInt("type", row.type);
        r.ReadText("length", row.length);
        r.ReadInt("answered", row.answered);
    });
    return row;
}

class CallFlow : public TelephonyStart {
protected:
    // SIPp as registrar and called party: the registration and one call.
    void StartWithCallee(const std::string& scenario, const char* early = "180") {
        StartWithPeer(scenario, {"-set", "early", early, "-set", "mport", QString::number(media_.port())}, 2);
    }

    // SIPp as registrar that then calls the program itself.
    void StartWithCaller(const std::string& scenario) {
        StartWithPeer(scenario, {"-set", "mport", QString::number(media_.port())}, 1);
    }

    void StartWithPeer(const std::string& scenario, const QStringList& args, int calls) {
        for (auto& id : g_callIds)
            id = -1;
        SippProcess::Options options{SippScenario(scenario), "801", args};
        options.calls = calls;
        ASSERT_TRUE(sipp_.start(options)) << sipp_.output().toStdString();
        ASSERT_TRUE(relay_.start({sipp_.address(), false}));
        StoreAccountRow(relay_.address(), "801", "pw", "300", true, true);
        Start(PickFreeUdpPort());
        ASSERT_TRUE(WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s));
    }

    // A second SIPp that calls the program through a relay of its own, as
    // further callers on the PBX's side would. Its scenario waits a second
    // before its INVITEs: the relay comes up in that second.
    void StartCallers(SippProcess& callers, CipherRelayProcess& relay, SippProcess::Options options) {
        const int sipPort = SipTransportPort();
        ASSERT_NE(sipPort, 0);
        const uint16_t relaySippSide = PickFreeUdpPort();
        options.extraArgs << QStringLiteral("127.0.0.1:%1").arg(relaySippSide);
        ASSERT_TRUE(callers.start(options)) << callers.output().toStdString();
        CipherRelayProcess::Options relayOptions{callers.address(), false};
        relayOptions.programAddress = "127.0.0.1:" + std::to_string(sipPort);
        relayOptions.sippSidePort = relaySippSide;
        ASSERT_TRUE(relay.start(relayOptions));
    }

    void Dial(const char* number) {
        window_["edit_dialnum"].text = QString::fromLatin1(number);
        DialOrAnswer();
    }

    bool WaitForText(const char* control, const char* text) {
        return WaitFor([&] { return window_.text(control) == QString::fromUtf8(text); }, 15s);
    }

    void ExpectSippPassed() {
        ASSERT_TRUE(sipp_.waitForExit());
        EXPECT_EQ(sipp_.exitCode(), 0) << sipp_.output().toStdString() << sipp_.errors().toStdString();
    }

    CallWindow window_;
    RtpPeer media_;
    SippProcess sipp_;
    CipherRelayProcess relay_;
};
