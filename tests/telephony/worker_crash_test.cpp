// A stack overflow on the SIP worker thread still writes the crash dump.

#include "temp_data_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WorkerCrash, StackOverflowOnTheSipWorkerWritesTheDump) {
    TempDataHome home;
    ASSERT_TRUE(home.ok());
    // The dump lands beside the program: a copy in a folder of its own.
    const fs::path folder = fs::path(home.root()) / "prog";
    fs::create_directories(folder);
    const fs::path program = folder / "worker_crash_helper";
    fs::copy_file(QZV_WORKER_CRASH_HELPER, program);

    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), "worker_crash_helper", static_cast<char*>(nullptr));
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    fs::path dumpPath;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dmp")
            dumpPath = entry.path();
    ASSERT_FALSE(dumpPath.empty());
    const std::string dump = ReadAll(dumpPath);
    EXPECT_NE(dump.find("signal 11 SIGSEGV"), std::string::npos) << dump.substr(0, 200);
    // The worker, not the thread that started the program.
    const size_t at = dump.find("process ");
    ASSERT_NE(at, std::string::npos);
    long process = 0, thread = 0;
    ASSERT_EQ(std::sscanf(dump.c_str() + at, "process %ld thread %ld", &process, &thread), 2);
    EXPECT_NE(process, thread);
    EXPECT_NE(dump.find("\nbacktrace:\n0x"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(dumpPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

} // namespace
