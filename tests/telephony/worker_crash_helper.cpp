// Brings the telephony core up as the program does, lets the SIP worker take
// one datagram through the program's transport, then overflows the worker's
// stack from a timer the worker runs, so the test can read the dump the
// crash handler writes beside this program.
#include "crash_handler.h"
#include "settings_store.h"
#include "stack.h"
#include "telephony_host.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QApplication>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

volatile int g_neverDepth = -1;

[[gnu::noinline]] int Recurse(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth == g_neverDepth)
        return 0;
    return Recurse(depth + 1) + pad[0];
}

void Overflow(void*) {
    Recurse(0);
}

// Whether the worker has an alternate signal stack yet: 0 not known, 1 no, 2 yes.
std::atomic<int> g_workerHasCrashStack{0};

void Probe(void*) {
    stack_t current{};
    const bool has = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0;
    g_workerHasCrashStack = has ? 2 : 1;
}

// Waits (up to about a minute) until the worker runs a timer of ours with an
// alternate signal stack in place. The waits run the Qt loop, as the
// program's UI thread does, so that the worker is woken for the timer.
bool WaitForWorkerCrashStack() {
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 50; ++attempt) {
        g_workerHasCrashStack = 0;
        if (pjsua_schedule_timer2(&Probe, nullptr, 0) != PJ_SUCCESS)
            return false;
        WaitFor([] { return g_workerHasCrashStack != 0; }, 1s);
        if (g_workerHasCrashStack == 2)
            return true;
        PumpEventsFor(100ms);
    }
    return false;
}

// What a PBX's keep-alive looks like: two CR LF.
bool SendKeepAlive(uint16_t port) {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const char bytes[] = "\r\n\r\n";
    const bool sent = sendto(sock, bytes, 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 4;
    close(sock);
    return sent;
}

} // namespace

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    if (!g_crashHandlerInstalled)
        return 3;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TelephonyHost host;
    PrepareProgramStart();
    const uint16_t sipPort = PickFreeUdpPort();
    StoreSetting("local_sip_port", std::to_string(sipPort));
    StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
    LoadSettings();
    UseNullSoundDevice(true);
    if (!InitTelephony())
        return 4;
    if (!SendKeepAlive(sipPort))
        return 5;
    // Overflows whatever the wait found: without an alternate stack the
    // handler cannot run and the process dies without a dump.
    WaitForWorkerCrashStack();
    if (pjsua_schedule_timer2(&Overflow, nullptr, 0) != PJ_SUCCESS)
        return 6;
    PumpEventsFor(20s);
    return 2; // not crashed
}
