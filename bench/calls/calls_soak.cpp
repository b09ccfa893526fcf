// Places calls one after another against SIPp (registrar and called party
// behind the cipher relay) and reports the process's memory at call 100 and
// at the last call: right after the call, and again once the stack has let go
// of the call's SIP transactions (a UDP transaction waits out a 32 s timer
// after its last message, and holds its dialog while it does), and once more
// after malloc has handed its free memory back to the system.
//
// Usage: qzv_calls_soak [calls, default 1000] [--dump]
//   --dump  also writes pjsip's own pool and endpoint dumps to the log
//           (standard error) at every measurement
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
#include "tones.h"
#include "udp_ports.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <accounts.h>
#include <pjsip.h>
#include <pjsip_ua.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// "tsx0x5581..." and "dlg0x..." become "tsx" and "dlg"; "call12" becomes "call".
std::string PoolKind(const char* name) {
    std::string kind(name);
    if (const std::size_t hex = kind.find("0x"); hex != std::string::npos)
        kind.resize(hex);
    while (!kind.empty() && (std::isdigit(static_cast<unsigned char>(kind.back())) || kind.back() == '%'))
        kind.pop_back();
    return kind.empty() ? std::string(name) : kind;
}

struct Snapshot {
    long rss_kb = 0;
    long heap_in_use_kb = 0;   // malloc'd and not freed
    long heap_free_kb = 0;     // freed, kept by malloc
    long sqlite_kb = 0;        // SQLite's own heap (page cache of the history table)
    std::size_t pools = 0;     // pools handed out by the stack's factory
    std::size_t pool_kb = 0;   // their capacity
    std::size_t cached_kb = 0; // released pools the factory keeps for reuse
    unsigned transactions = 0; // SIP transactions alive
    unsigned dialog_sets = 0;  // dialog sets alive
    unsigned calls = 0;        // pjsua calls alive
    std::map<std::string, std::pair<std::size_t, std::size_t>> by_kind; // count, bytes
};

Snapshot Take() {
    Snapshot s;
    s.rss_kb = ResidentKilobytes();
    const struct mallinfo2 heap = mallinfo2();
    s.heap_in_use_kb = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    s.heap_free_kb = static_cast<long>(heap.fordblks / 1024);
    s.sqlite_kb = static_cast<long>(sqlite3_memory_used() / 1024);
    // pjsua's factory is the first member of its caching pool.
    auto* cache = reinterpret_cast<pj_caching_pool*>(pjsua_get_pool_factory());
    pj_lock_acquire(cache->lock);
    for (auto* pool = static_cast<pj_pool_t*>(cache->used_list.next);
         pool != reinterpret_cast<pj_pool_t*>(&cache->used_list); pool = pool->next) {
        const std::size_t bytes = pj_pool_get_capacity(pool);
        auto& kind = s.by_kind[PoolKind(pool->obj_name)];
        ++kind.first;
        kind.second += bytes;
        ++s.pools;
        s.pool_kb += bytes;
    }
    s.cached_kb = cache->capacity / 1024;
    pj_lock_release(cache->lock);
    s.pool_kb /= 1024;
    s.transactions = pjsip_tsx_layer_get_tsx_count();
    s.dialog_sets = pjsip_ua_get_dlg_set_count();
    s.calls = pjsua_call_get_count();
    return s;
}

void Print(int call, const char* when, const Snapshot& s) {
    std::printf("call %4d %-8s RSS %6ld kB | heap in use %6ld kB (SQLite %4ld kB), free in malloc %6ld kB | "
                "stack pools %5zu "
                "(%6zu kB), cached %5zu kB | transactions %4u, dialog sets %4u, calls %u\n",
                call, when, s.rss_kb, s.heap_in_use_kb, s.sqlite_kb, s.heap_free_kb, s.pools, s.pool_kb,
                s.cached_kb, s.transactions, s.dialog_sets, s.calls);
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> kinds(s.by_kind.begin(),
                                                                                   s.by_kind.end());
    std::sort(kinds.begin(), kinds.end(),
              [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::printf("          pools by kind:");
    for (std::size_t i = 0; i < kinds.size() && i < 8; ++i)
        std::printf(" %s %zu (%zu kB)", kinds[i].first.c_str(), kinds[i].second.first,
                    kinds[i].second.second / 1024);
    std::printf("\n");
    std::fflush(stdout);
}

void Dump() {
    pj_pool_factory_dump(pjsua_get_pool_factory(), PJ_TRUE);
    pjsip_endpt_dump(pjsua_get_pjsip_endpt(), PJ_TRUE);
    pjsip_tsx_layer_dump(PJ_TRUE);
    pjsip_ua_dump(PJ_FALSE);
}

// Measures right away, then again once every transaction has ended.
void Measure(int call, bool dump) {
    Print(call, "busy", Take());
    if (dump)
        Dump();
    const auto start = std::chrono::steady_clock::now();
    // Timer J and timer H are 64 x 500 ms; a few seconds more for the
    // last dialog and call to go.
    WaitFor([] { return pjsip_tsx_layer_get_tsx_count() == 0 && pjsip_ua_get_dlg_set_count() == 0; }, 45s);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Print(call, "drained", Take());
    std::printf("          (drained after %.1f s)\n", waited);
    if (dump)
        Dump();
    // What malloc keeps of the freed memory goes back to the system.
    malloc_trim(0);
    Print(call, "trimmed", Take());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int calls = 1000;
    bool dump = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0)
            dump = true;
        else
            calls = std::max(100, std::atoi(argv[i]));
    }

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
    // The stack's own log level: errors only, or what the dumps need.
    StoreSetting("log_level", dump ? "3" : "1");
    LoadSettings();
    if (!InitTelephony() || !WaitFor([] { return g_defaultAccount == 0 && g_accounts[0].online; }, 20s)) {
        std::fprintf(stderr, "the account did not register\n");
        return 1;
    }

    double calling = 0;
    for (int n = 1; n <= calls; ++n) {
        const auto start = std::chrono::steady_clock::now();
        window["edit_dialnum"].text = QStringLiteral("1001");
        PressDigit(u'1'); // a key tone with every call
        window["edit_dialnum"].text = QStringLiteral("1001");
        DialOrAnswer();
        if (g_callIds[0] == -1 || !WaitFor([] { return g_callIds[0] == -1; }, 10s)) {
            std::fprintf(stderr, "call %d did not complete\n", n);
            return 1;
        }
        calling += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (n == 100 || n == calls)
            Measure(n, dump);
    }
    std::printf("%d calls in %.1f s of calling (%.1f calls/s)\n", calls, calling, calls / calling);
    ShutdownTelephony();
    return 0;
}
