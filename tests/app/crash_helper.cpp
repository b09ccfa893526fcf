// Crashes in the way its argument names, so the test can read the dump the
// crash handler writes beside this program.
#include "crash_handler.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

volatile int* volatile g_badAddress = reinterpret_cast<int*>(0x10);
volatile int g_zero = 0;
volatile int g_one = 1;
volatile int g_neverDepth = -1;

[[gnu::noinline]] void WriteToBadAddress() {
    *g_badAddress = 1;
}

[[gnu::noinline]] int Recurse(int depth) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(depth);
    if (depth == g_neverDepth)
        return 0;
    return Recurse(depth + 1) + pad[0];
}

} // namespace

int main(int argc, char** argv) {
    if (!g_crashHandlerInstalled || argc < 2)
        return 3;
    const std::string mode = argv[1];
    if (mode == "segv")
        WriteToBadAddress();
    else if (mode == "abort")
        std::abort();
    else if (mode == "fpe")
        return g_one / g_zero;
    else if (mode == "thread")
        std::thread(WriteToBadAddress).join();
    else if (mode == "overflow")
        return Recurse(0);
    else if (mode == "vanish") {
        // The program's folder disappears, so no dump can be created beside it.
        std::filesystem::remove_all(std::filesystem::read_symlink("/proc/self/exe").parent_path());
        WriteToBadAddress();
    }
    return 2; // not crashed
}
