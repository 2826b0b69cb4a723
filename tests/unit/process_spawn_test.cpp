// Starting other programs: what a child inherits, how a missing program is
// told, and that a detached start leaves no child of ours behind.

#include "platform/process/spawn.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/profile_test_files.h"

namespace halvorn::process {
namespace {

// Retries waitpid when a signal interrupts it, then gives the exit code, or -1 when the child did
// not exit normally (for example, when it was killed by a signal).
int ExitStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string; the polling loop below relies on this
// while the output file does not exist yet.
std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The hexadecimal mask of `field` ("SigBlk", "SigIgn") in a /proc status text.
unsigned long long Mask(const std::string& status, const std::string& field) {
    const std::size_t at = status.find(field + ":");
    // All ones when the field is absent, so a status text without it fails both zero checks
    // instead of passing them.
    if (at == std::string::npos) return ~0ULL;
    // The hex value starts right after "Field:"; stoull skips the tab before it and stops at the
    // newline.
    return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

// The block mask and the ignored SIGHUP are set in this process before Spawn and put back right
// after it, before any assertion can return early, so later tests start with the usual signal
// state.
TEST(Spawn, TheChildHearsTheSignalsTheProgramBlocksAndIgnores) {
    test::TempDir folder;
    const std::filesystem::path out = folder / "status";
    // The program blocks the termination signals for its own handling.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction hangUp {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &hangUp), 0);

    const SpawnResult started =
        Spawn({"/bin/sh", "-c", "exec cat /proc/self/status > '" + out.string() + "'"});

    sigaction(SIGHUP, &hangUp, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started.Started()) << started.error;
    ASSERT_EQ(ExitStatus(started.pid), 0);
    const std::string status = Read(out);
    EXPECT_EQ(Mask(status, "SigBlk"), 0u) << status;
    // Signal n is bit n-1 in the mask. Only SIGHUP is checked here, because other signals may be
    // ignored for other reasons.
    EXPECT_EQ(Mask(status, "SigIgn") & (1ULL << (SIGHUP - 1)), 0u) << status;
}

TEST(Spawn, ABareNameIsFoundOnPath) {
    // Exit code 3 shows that the shell found through PATH ran the given command.
    const SpawnResult started = Spawn({"sh", "-c", "exit 3"});
    ASSERT_TRUE(started.Started()) << started.error;
    EXPECT_EQ(ExitStatus(started.pid), 3);
}

TEST(Spawn, AMissingProgramIsToldWithItsError) {
    // An absolute path that does not exist, a name found nowhere on PATH, an empty program name
    // and an empty command must all report ENOENT.
    const std::vector<std::vector<std::string>> commands = {
        {"/nonexistent/halvorn-nothing"},
        {"halvorn-no-such-program-anywhere"},
        {""},
        {},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.empty() ? "(none)" : command.front());
        const SpawnResult started = Spawn(command);
        EXPECT_FALSE(started.Started());
        EXPECT_EQ(started.error, ENOENT);
    }
}

TEST(StartDetached, TheProgramRunsAndNoChildOfOursIsLeft) {
    test::TempDir folder;
    const std::filesystem::path out = folder / "ran";
    ASSERT_TRUE(StartDetached({"/bin/sh", "-c", "echo ran > '" + out.string() + "'"}));
    // The shell between is reaped, and the program is not our child.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // The detached program runs on its own, so the loop polls every 10 ms for up to about five
    // seconds.
    for (int i = 0; i < 500 && Read(out) != "ran\n"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Read(out), "ran\n");
    // An empty command is refused.
    EXPECT_FALSE(StartDetached({}));
}

}  // namespace
}  // namespace halvorn::process
