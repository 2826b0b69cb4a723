// Temporary files of killed saves go at the next start; those of a process
// that still runs (another instance in the middle of a save) stay.

#include "platform/fs/temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/profile_test_files.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(TempFiles, AreNamedAfterTheWritingProcess) {
    const fs::path temp = TempFileFor("/data/keyboard/ProfileList.ini");
    EXPECT_EQ(temp, "/data/keyboard/ProfileList.ini.tmp-" + std::to_string(::getpid()));
    EXPECT_EQ(TempFileOwner(temp), ::getpid());
    for (const char* name : {"ProfileList.ini", "a.tmp-", "a.tmp-12x", "a.tmp-012", ".tmp-12",
                             "a.tmp-1234567890", "a.broken"}) {
        EXPECT_FALSE(TempFileOwner(name)) << name;
    }
}

TEST(TempFiles, ThoseOfEndedProcessesAreRemovedThoseOfRunningOnesKept) {
    test::TempDir dir;
    const std::string ended = std::to_string(EndedProcess());
    const std::string running = std::to_string(::getpid());
    const std::string init = "1";  // another user's process that runs
    ASSERT_TRUE(fs::create_directories(dir / "keyboard"));
    ASSERT_TRUE(fs::create_directories(dir / "keyboard" / "deeper"));
    struct Case {
        fs::path path;
        bool stays;
    };
    const Case cases[] = {
        {dir / ("settings.json.tmp-" + ended), false},
        {dir / "keyboard" / ("ProfileList.ini.tmp-" + ended), false},
        {dir / "keyboard" / ("2024_01_01_00_00_00_000.Json.tmp-" + ended), false},
        {dir / "keyboard" / ("macro.config.tmp-" + running), true},
        {dir / "keyboard" / ("2024_01_01_00_00_00_000.mac.tmp-" + init), true},
        {dir / "keyboard" / "ProfileList.ini", true},
        {dir / "keyboard" / "ProfileList.ini.broken", true},
        {dir / "keyboard" / "notes.tmp-draft", true},
        // Below the depth asked for.
        {dir / "keyboard" / "deeper" / ("x.Json.tmp-" + ended), true},
    };
    for (const Case& c : cases) test::WriteText(c.path, "{}");

    EXPECT_EQ(RemoveStaleTempFiles(dir.Path(), 1), 3);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), c.stays) << c.path;
}

}  // namespace
}  // namespace halvorn
