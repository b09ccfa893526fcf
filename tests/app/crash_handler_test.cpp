/*
 * Tests the crash handler by running a helper program, copied into its own folder under the test's
 * temp folder, in a child process that crashes in a chosen way. Crash forks, sends the child's
 * stderr to a file and waits for it. It then takes any new file in that folder as the dump and
 * checks that the dump's name carries a second within the run. The tests check the dump's
 * sections, permissions and backtrace, the stderr message when no dump can be made, and that files
 * or links already holding dump names stay untouched.
 */
#include "app_test_env.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Holds what one crashed run left behind. The dump fields stay empty when no new file appeared.
struct CrashRun {
    int exitCode = -1; // -1 when ended by a signal
    std::string dumpName;
    std::string dump;
    // Holds only the permission bits of the dump, such as 0600, or 0 when there was no dump.
    unsigned dumpMode = 0;
    std::string stderrText;
};

// Whether one of the backtrace's addresses lies in a mapping of the file.
bool AFrameLiesIn(const std::string& maps, const std::string& trace, const std::string& file) {
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;
    std::istringstream mapLines(maps);
    for (std::string line; std::getline(mapLines, line);) {
        unsigned long long start = 0, end = 0;
        if (line.ends_with(file) && std::sscanf(line.c_str(), "%llx-%llx", &start, &end) == 2)
            ranges.emplace_back(start, end);
    }
    std::istringstream frameLines(trace);
    for (std::string line; std::getline(frameLines, line);) {
        unsigned long long address = 0;
        // Only lines that begin with a hex address count as frames.
        if (std::sscanf(line.c_str(), "0x%llx", &address) != 1)
            continue;
        for (const auto& [start, end] : ranges)
            if (address >= start && address < end)
                return true;
    }
    return false;
}

class CrashHandlerTest : public AppTest {
protected:
    // Copies the helper into a folder of its own, runs it and collects the dump.
    // prepare runs on the program's folder before the program starts.
    CrashRun Crash(const std::string& mode, const std::function<void(const fs::path&)>& prepare = {}) {
        const fs::path folder = fs::path(tempDir_) / "prog";
        fs::create_directories(folder);
        const fs::path program = folder / "crash_helper";
        // The dump is written beside the program, so the copy puts it in a folder the test owns.
        fs::copy_file(QZV_CRASH_HELPER, program, fs::copy_options::overwrite_existing);
        if (prepare)
            prepare(folder);
        // The listing is taken after prepare, so planted files are never taken for the dump.
        std::vector<std::string> there; // not the dump
        for (const auto& entry : fs::directory_iterator(folder))
            there.push_back(entry.path().filename().string());
        const std::string errPath = tempDir_ + "/stderr.txt";

        // before and after bracket the second that the dump's name must carry.
        const time_t before = time(nullptr);
        const pid_t pid = fork();
        // In the child, stderr is pointed at the file before the helper replaces the process
        // image.
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, STDERR_FILENO);
            execl(program.c_str(), "crash_helper", mode.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips exit handlers and the flushing of buffers
            // copied from the parent, and 99 marks the failure.
            _exit(99);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const time_t after = time(nullptr);

        CrashRun run;
        // exitCode stays -1 when a signal ended the helper.
        if (WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
        run.stderrText = ReadFile(errPath);
        // The vanish mode removes the folder, so it may be gone.
        if (fs::exists(folder)) {
            // If several new files appear, the last one listed becomes dumpName.
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (std::find(there.begin(), there.end(), name) != there.end())
                    continue;
                run.dumpName = name;
                run.dump = ReadFile(entry.path().string());
                struct stat info {};
                if (stat(entry.path().c_str(), &info) == 0)
                    run.dumpMode = info.st_mode & 0777;
            }
        }
        // The name carries the seconds of the crash.
        if (!run.dumpName.empty()) {
            const std::string prefix = "crash_helper.";
            EXPECT_EQ(run.dumpName.rfind(prefix, 0), 0u) << run.dumpName;
            EXPECT_TRUE(run.dumpName.ends_with(".dmp")) << run.dumpName;
            // stol reads the digits after the prefix and stops at the first non-digit, so
            // crash_helper.12345.dmp and crash_helper.12345-2.dmp both give 12345.
            const long seconds = std::stol(run.dumpName.substr(prefix.size()));
            EXPECT_GE(seconds, before);
            EXPECT_LE(seconds, after);
        }
        return run;
    }
};

TEST_F(CrashHandlerTest, FatalSignalsWriteADumpBesideTheProgramAndExitWithZero) {
    struct Case {
        const char* mode;
        const char* signalLine;
        const char* faultAddress; // null: not checked
    };
    // segv and thread write to address 0x10 in the helper, so their fault address is known; stack
    // overflow, abort and divide by zero are checked only by signal.
    const Case cases[] = {
        {"segv", "signal 11 SIGSEGV", "fault address 0x0000000000000010"},
        {"thread", "signal 11 SIGSEGV", "fault address 0x0000000000000010"},
        {"overflow", "signal 11 SIGSEGV", nullptr},
        {"abort", "signal 6 SIGABRT", nullptr},
        {"fpe", "signal 8 SIGFPE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const CrashRun run = Crash(c.mode);
        // The handler exits with code 0 even after a fatal signal.
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.dumpName.empty());
        EXPECT_NE(run.dump.find(c.signalLine), std::string::npos) << run.dump.substr(0, 200);
        if (c.faultAddress) {
            EXPECT_NE(run.dump.find(c.faultAddress), std::string::npos);
        }
        for (const char* section : {"\nregisters:\n", "\nbacktrace:\n", "\nmemory map:\n"}) {
            EXPECT_NE(run.dump.find(section), std::string::npos) << section;
        }
#if defined(__x86_64__)
        EXPECT_NE(run.dump.find("\nrip 0x"), std::string::npos);
        EXPECT_NE(run.dump.find("\nrsp 0x"), std::string::npos);
#endif
        // The backtrace is raw addresses, written last; the memory map
        // before it places one of them in the crashed program.
        const size_t maps = run.dump.find("\nmemory map:\n");
        const size_t trace = run.dump.find("\nbacktrace:\n");
        // The memory map must come before the backtrace, because the slices below depend on that
        // order.
        ASSERT_LT(maps, trace);
        EXPECT_TRUE(
            AFrameLiesIn(run.dump.substr(maps, trace - maps), run.dump.substr(trace), "/prog/crash_helper"))
            << run.dump.substr(trace);
        // The dump is readable and writable by its owner only.
        EXPECT_EQ(run.dumpMode, 0600u);
        // A dump that was written leaves nothing on stderr.
        EXPECT_EQ(run.stderrText, "");
        // Removing the folder gives the next case a fresh copy and no earlier dumps.
        fs::remove_all(fs::path(tempDir_) / "prog");
    }
}

TEST_F(CrashHandlerTest, CrashOnAnotherThreadNamesThatThread) {
    const CrashRun run = Crash("thread");
    // The dump holds a line reading process then thread, each followed by an id.
    const size_t at = run.dump.find("process ");
    ASSERT_NE(at, std::string::npos);
    long process = 0, thread = 0;
    ASSERT_EQ(std::sscanf(run.dump.c_str() + at, "process %ld thread %ld", &process, &thread), 2);
    // The crash ran off the main thread, so the thread id differs from the process id.
    EXPECT_NE(process, thread);
}

TEST_F(CrashHandlerTest, DumpThatCannotBeCreatedIsReportedOnStandardError) {
    // The helper deletes its own folder before crashing, so no dump can be created.
    const CrashRun run = Crash("vanish");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dumpName.empty());
    const std::string expectedStart =
        "Failed to create the mini-dump file '" + tempDir_ + "/prog/crash_helper";
    EXPECT_EQ(run.stderrText.rfind(expectedStart, 0), 0u) << run.stderrText;
    // Error 2 is ENOENT on Linux, since the folder no longer exists.
    EXPECT_TRUE(run.stderrText.ends_with(".dmp' (error 2)\n")) << run.stderrText;
}

// Whatever already has the dump's name (a link to someone's file, a link to
// nowhere, a file the handler did not create) is left exactly as it is; the
// dump goes to a new file under the next name.
TEST_F(CrashHandlerTest, DumpNeverFollowsALinkNorReplacesAFile) {
    const std::string victim = tempDir_ + "/victim.txt";
    const std::string nowhere = tempDir_ + "/nowhere";
    struct Case {
        const char* name;
        bool file; // else a link
        std::function<void(const std::string& at)> plant;
    };
    const Case cases[] = {
        {"link to a file", false,
         [&](const std::string& at) { ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0); }},
        {"dangling link", false,
         [&](const std::string& at) { ASSERT_EQ(symlink(nowhere.c_str(), at.c_str()), 0); }},
        {"file of another", true, [](const std::string& at) { WriteFile(at, "not a dump"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(victim, "someone's data");
        // Every second the crash may fall in.
        const time_t now = time(nullptr);
        std::vector<std::string> planted;
        Crash("segv", [&](const fs::path& folder) {
            // Plants every name from one second before the run to thirty seconds after, covering
            // whichever second the crash falls in.
            for (time_t s = now - 1; s <= now + 30; ++s) {
                planted.push_back("crash_helper." + std::to_string(s) + ".dmp");
                c.plant((folder / planted.back()).string());
            }
        });

        const fs::path folder = fs::path(tempDir_) / "prog";
        EXPECT_EQ(ReadFile(victim), "someone's data");
        // A dangling link's target must not be created through the link.
        EXPECT_FALSE(fs::exists(nowhere));
        std::vector<std::string> dumps;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name == "crash_helper" || std::find(planted.begin(), planted.end(), name) != planted.end())
                continue;
            dumps.push_back(name);
            // The dump must be a new regular file, never a planted link.
            EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name;
            EXPECT_EQ(ReadFile(entry.path().string()).rfind("qzvphone crash dump\n", 0), 0u) << name;
        }
        ASSERT_EQ(dumps.size(), 1u);
        // With every plain name taken, the dump gets the next name, which ends in -2.dmp.
        EXPECT_TRUE(dumps[0].ends_with("-2.dmp")) << dumps[0];
        // Each planted file keeps its text, and each planted link stays a link.
        for (const std::string& name : planted) {
            const fs::path at = folder / name;
            if (c.file)
                EXPECT_EQ(ReadFile(at.string()), "not a dump");
            else
                EXPECT_TRUE(fs::is_symlink(at)) << name;
        }
        fs::remove_all(folder);
    }
}

} // namespace
