// Places calls one after another against SIPp (registrar and called party
// behind the cipher relay) and prints the process's resident memory at call
// 100 and at the last call. Usage: qzv_calls_soak [calls, default 1000]
#include "call_window.h"
#include "cipher_relay_process.h"
#include "database.h"
#include "lines.h"
#include "settings_store.h"
#include "sipp_process.h"
#include "stack.h"
#include "telephony_host.h"
#include "temp_data_home.h"
#include "tones.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <accounts.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000;

    TempDataHome home;
    TelephonyHost host;
    CallWindow window;
    PrepareProgramStart();
    UseNullSoundDevice(true);

    SippProcess sipp;
    SippProcess::Options options{
        SippScenario("call_callee_quick.xml"),
        "801",
        {"-set", "early", "180", "-set", "mport", QString::number(PickFreeUdpPort())}};
    options.calls = calls + 1;
    options.timeoutSeconds = 3600;
    CipherRelayProcess relay;
    if (!sipp.start(options) || !relay.start({sipp.address(), false})) {
        std::fprintf(stderr, "could not start SIPp and the relay\n");
        return 1;
    }
    StoreAccountRow(relay.address(), "801", "pw", "300", true, true);
    StoreSetting("local_sip_port", std::to_string(PickFreeUdpPort()));
    StoreSetting("local_rtp_port_start", std::to_string(PickFreeUdpPort()));
    LoadSettings();
    if (!InitTelephony() || !WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s)) {
        std::fprintf(stderr, "the account did not register\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= calls; ++n) {
        window["edit_dialnum"].text = QStringLiteral("1001");
        PressDigit(u'1'); // a key tone with every call
        window["edit_dialnum"].text = QStringLiteral("1001");
        DialOrAnswer();
        if (g_callIds[0] == -1 || !WaitFor([] { return g_callIds[0] == -1; }, 10s)) {
            std::fprintf(stderr, "call %d did not complete\n", n);
            return 1;
        }
        if (n == 100 || n == calls) {
            // pjsua's factory is the first member of its caching pool.
            const auto* cache = reinterpret_cast<const pj_caching_pool*>(pjsua_get_pool_factory());
            std::printf("call %d: resident memory %ld kB, stack pools in use %zu (%zu bytes)\n", n,
                        ResidentKilobytes(), cache->used_count, cache->used_size);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d calls in %.1f s\n", calls, seconds);
    ShutdownTelephony();
    return 0;
}
