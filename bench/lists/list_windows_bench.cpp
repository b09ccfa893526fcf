// Fills the per-user database with history rows and contacts, opens the call
// history window and the address book offscreen the way the main window's
// buttons open them, and reports for each size, against the empty database
// in the same run:
//   - the time of the list queries alone;
//   - the open time: from the button's call until the window is shown with
//     its first frame drawn;
//   - the resident memory with the window open and after it was closed.
//
// Usage: qzv_list_windows_bench [calls contacts]...
//   default: 0 0  5000 2000  20000 10000
// It runs offscreen unless QT_QPA_PLATFORM says otherwise. Offscreen, a window
// costs almost nothing to show, so the ratio to the empty database is the
// list's own cost; under a real X server (xvfb-run -a env QT_QPA_PLATFORM=xcb
// …) it is the ratio a user sees.
#include "carried_files.h"
#include "contact_query.h"
#include "database.h"
#include "dlg_addr.h"
#include "dlg_his.h"
#include "history_query.h"
#include "paths.h"
#include "skin_archive.h"
#include "skin_fonts.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024.0;
    return -1;
}

// Lets the event loop run until nothing is pending, deferred deletes included.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void Exec(const char* sql) {
    sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr);
}

// A year of a desk phone: extensions and outside numbers in the address book,
// some names twice; calls to and from them (outside numbers dialled through
// the "*9" outside line) and from numbers nobody stored.
void Fill(int calls, int contacts) {
    Exec("delete from history");
    Exec("delete from addr");
    Exec("begin");
    std::mt19937 random(42);
    std::vector<std::string> phones;
    std::vector<bool> inside;
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(g_db, "insert into addr(name,phone,type) values(?,?,?)", -1, &add, nullptr);
    for (int i = 0; i < contacts; ++i) {
        const bool extension = i % 5 == 0;
        const std::string phone =
            extension ? std::to_string(8000 + i) : "13" + std::to_string(800000000 + i * 7919 % 100000000);
        // One name in fifty is a name already stored.
        const int who = i % 50 == 49 ? i - 17 : i;
        const std::string name = (who % 3 == 0   ? "联系人"
                                  : who % 3 == 1 ? "Contact "
                                                 : "客户 ") +
                                 std::to_string(who);
        sqlite3_bind_text(add, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 2, phone.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(add, 3, extension ? 1 : 2);
        sqlite3_step(add);
        sqlite3_reset(add);
        phones.push_back(phone);
        inside.push_back(extension);
    }
    sqlite3_finalize(add);
    sqlite3_prepare_v2(g_db, "insert into history(type,answered,length,number,time) values(?,?,?,?,?)", -1,
                       &add, nullptr);
    for (int i = 0; i < calls; ++i) {
        const int type = random() % 2 + 1;
        const int answered = static_cast<int>(random() % 4);
        std::string number;
        if (!phones.empty() && random() % 4 != 0) {
            const size_t who = random() % phones.size();
            number = (type == 1 && !inside[who] ? "*9" : "") + phones[who];
        } else {
            number = "0" + std::to_string(200000000 + random() % 700000000);
        }
        const int day = i * 365 / std::max(1, calls);
        char time[32];
        std::snprintf(time, sizeof time, "2025-%02d-%02d %02d:%02d:%02d", day / 31 % 12 + 1, day % 28 + 1,
                      8 + i % 10, i % 60, (i * 7) % 60);
        sqlite3_bind_int(add, 1, type);
        sqlite3_bind_int(add, 2, answered);
        sqlite3_bind_text(add, 3, answered == 1 ? std::to_string(random() % 600).c_str() : "0", -1,
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 4, number.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 5, time, -1, SQLITE_TRANSIENT);
        sqlite3_step(add);
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    Exec("commit");
}

struct Measure {
    double ms = 1e9;     // best of the tries
    double beforeMb = 0; // resident before the first try
    double openMb = 0;   // resident while open, the last try
    double closedMb = 0; // resident after closing, the last try
    int rows = 0;
};

template <typename Window> Window* NewestWindow(const std::vector<QWidget*>& before) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget))
            if (std::find(before.begin(), before.end(), widget) == before.end())
                return window;
    return nullptr;
}

template <typename Window>
Measure OpenAndClose(const std::function<void()>& open, const char* list, int tries) {
    Measure m;
    Settle();
    m.beforeMb = ResidentMb();
    for (int i = 0; i < tries; ++i) {
        Settle();
        const QWidgetList before = QApplication::topLevelWidgets();
        const auto start = Clock::now();
        open();
        auto* window = NewestWindow<Window>(std::vector<QWidget*>(before.begin(), before.end()));
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the window did not open\n");
            std::exit(1);
        }
        window->repaint(); // the first frame
        QCoreApplication::processEvents();
        m.ms = std::min(m.ms, Ms(Clock::now() - start));
        if (auto* rows = qobject_cast<Control*>(window->FindControl(QString::fromLatin1(list))))
            m.rows = rows->GetCount();
        m.openMb = ResidentMb();
        window->Close();
        Settle();
        m.closedMb = ResidentMb();
    }
    return m;
}

double QueryMs(const std::function<int()>& query, int tries) {
    double best = 1e9;
    for (int i = 0; i < tries; ++i) {
        const auto start = Clock::now();
        query();
        best = std::min(best, Ms(Clock::now() - start));
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A per-user folder of its own, so that the user's database is not touched.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallSkinFontSubstitutes();
    PrepareUserFiles();
    SetResourcePath(QString::fromStdString(g_appDataDir));
    SetResourceZip(QStringLiteral("qmx2.dat"));
    OpenDatabase();
    if (!g_db)
        return 1;

    std::vector<std::pair<int, int>> sizes;
    for (int i = 1; i + 1 < argc; i += 2)
        sizes.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    if (sizes.empty())
        sizes = {{0, 0}, {5000, 2000}, {20000, 10000}};
    constexpr int kTries = 5;

    const double startMb = ResidentMb();
    std::printf("resident at start: %.1f MB\n", startMb);
    std::printf("%7s %8s | %7s %7s | %-39s | %-39s\n", "", "", "query", "ms", "call history", "address book");
    std::printf("%7s %8s | %7s %7s | %12s %6s %6s %6s %6s | %12s %6s %6s %6s %6s\n", "calls", "contacts",
                "history", "addr", "open ms", "rows", "MB bef", "open", "closed", "open ms", "rows", "MB bef",
                "open", "closed");
    double emptyHis = 0, emptyAddr = 0;
    for (const auto& [calls, contacts] : sizes) {
        Fill(calls, contacts);
        const double hisQuery = QueryMs([] { return QueryHistory(HistoryCategory::All, nullptr); }, kTries);
        const double addrQuery =
            QueryMs([] { return QueryContacts(kContactsById, std::nullopt, nullptr); }, kTries);
        const Measure his = OpenAndClose<CDlgHisWnd>(OpenHistoryWindow, "his_list", kTries);
        const Measure addr = OpenAndClose<CDlgAddrWnd>([] { OpenAddrWindow(); }, "addr_list", kTries);
        if (calls == 0 && contacts == 0) {
            emptyHis = his.ms;
            emptyAddr = addr.ms;
        }
        const auto times = [](double ms, double empty) {
            char text[32];
            if (empty > 0)
                std::snprintf(text, sizeof text, "%5.0f %5.1fx", ms, ms / empty);
            else
                std::snprintf(text, sizeof text, "%5.0f", ms);
            return std::string(text);
        };
        std::printf("%7d %8d | %7.1f %7.1f | %12s %6d %6.1f %6.1f %6.1f | %12s %6d %6.1f %6.1f %6.1f\n",
                    calls, contacts, hisQuery, addrQuery, times(his.ms, emptyHis).c_str(), his.rows,
                    his.beforeMb, his.openMb, his.closedMb, times(addr.ms, emptyAddr).c_str(), addr.rows,
                    addr.beforeMb, addr.openMb, addr.closedMb);
        std::fflush(stdout);
    }
    Fill(0, 0);
    Settle();
    std::printf("resident at the end, database emptied: %.1f MB (start %.1f MB)\n", ResidentMb(), startMb);
    return 0;
}
