// Start at login: the autostart entry, its Exec line and the default that
// the user's choice overrides.

#include "platform/settings/start_at_login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/profile_test_files.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as text; a missing file gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the first line that starts with Exec=, or an empty string when there is none.
std::string ExecLine(const std::string& entry) {
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("Exec=")) return line;
    }
    return {};
}

// The config base is used only when it is absolute; otherwise the entry goes under home's .config.
// With neither value set, the path is empty.
TEST(AutostartEntry, PathFollowsTheConfigBase) {
    struct Case {
        std::string home, xdgConfigHome, expected;
    };
    const Case cases[] = {
        {"/home/a", "/cfg", "/cfg/autostart/halvorn-device.desktop"},
        {"/home/a", "", "/home/a/.config/autostart/halvorn-device.desktop"},
        {"/home/a", "relative/cfg", "/home/a/.config/autostart/halvorn-device.desktop"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        FolderEnvironment env;
        env.home = c.home;
        env.xdgConfigHome = c.xdgConfigHome;
        EXPECT_EQ(AutostartEntryPath(env), fs::path(c.expected)) << c.xdgConfigHome;
    }
}

// A path with a space is quoted. Each percent sign is doubled. Inside quotes, a quote, a dollar
// sign or a backslash gets a backslash in front, and every backslash is then doubled, so a quote
// becomes \\" and a backslash becomes four. Every entry starts with the same two header lines.
TEST(AutostartEntry, ExecLineQuotesWhatTheFormatReserves) {
    struct Case {
        const char* executable;
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/halvorn-device", "Exec=/usr/bin/halvorn-device --tray"},
        {"/opt/My Apps/halvorn-device", R"(Exec="/opt/My Apps/halvorn-device" --tray)"},
        {"/opt/100%/halvorn-device", "Exec=/opt/100%%/halvorn-device --tray"},
        {R"(/o/a"b$c\d/x)", R"(Exec="/o/a\\"b\\$c\\\\d/x" --tray)"},
    };
    for (const Case& c : cases) {
        const std::string entry = AutostartEntryText(c.executable);
        EXPECT_EQ(ExecLine(entry), c.exec) << c.executable;
        EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
    }
}

class StartAtLoginTest : public ::testing::Test {
protected:
    // Home points nowhere, so the entry can only land under the temporary config base.
    void SetUp() override {
        env_.home = "/nowhere";
        env_.xdgConfigHome = dir_.Path().string();
        entry_ = AutostartEntryPath(env_);
    }

    // Each start of the program makes its own, as the program does.
    StartAtLogin Start() const {
        return StartAtLogin(entry_, SettingsFile(SettingsFile::DefaultPath(env_)),
                            "/usr/bin/halvorn-device");
    }

    test::TempDir dir_;
    FolderEnvironment env_;
    fs::path entry_;
};

// ApplyDefault writes the entry only while no choice is recorded. It reports true the first time
// and false afterwards, and the file matches AutostartEntryText exactly.
TEST_F(StartAtLoginTest, FirstRunWritesTheEntryOnce) {
    EXPECT_FALSE(Start().IsOn());
    EXPECT_TRUE(Start().ApplyDefault());
    EXPECT_TRUE(Start().IsOn());
    EXPECT_EQ(ReadText(entry_), AutostartEntryText("/usr/bin/halvorn-device"));
    EXPECT_FALSE(Start().ApplyDefault());  // the choice is made
}

// After Set(false), a later start's ApplyDefault keeps the entry away. Set(true) still turns it
// back on.
TEST_F(StartAtLoginTest, TurnedOffStaysOffAcrossStarts) {
    ASSERT_TRUE(Start().ApplyDefault());
    ASSERT_TRUE(Start().Set(false));
    EXPECT_FALSE(fs::exists(entry_));
    EXPECT_FALSE(Start().ApplyDefault());
    EXPECT_FALSE(Start().IsOn());
    ASSERT_TRUE(Start().Set(true));
    EXPECT_TRUE(Start().IsOn());
}

TEST_F(StartAtLoginTest, OffBeforeAnyEntryIsRecordedToo) {
    // Turning off with no entry present succeeds and still records the choice, so the default is
    // not applied later.
    ASSERT_TRUE(Start().Set(false));  // nothing to remove is no failure
    EXPECT_FALSE(Start().ApplyDefault());
    EXPECT_FALSE(fs::exists(entry_));
}

// Some desktops turn an entry off in place; the switch shows it off, and
// turning it on again writes a working entry.
TEST_F(StartAtLoginTest, EntryTurnedOffInPlaceReadsAsOff) {
    // Each line appended to a written entry makes IsOn read false. Set(true) then rewrites the
    // entry so that it reads as on again.
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        ASSERT_TRUE(Start().Set(true));
        std::ofstream(entry_, std::ios::app) << off << "\n";
        EXPECT_FALSE(Start().IsOn()) << off;
        ASSERT_TRUE(Start().Set(true));
        EXPECT_TRUE(Start().IsOn()) << off;
    }
}

// An entry that cannot be written records no choice: the next start tries again.
TEST_F(StartAtLoginTest, UnwritableEntryIsReportedAndNotRecorded) {
    // A plain file named autostart stands where the folder must go, so Set(true) fails. Once the
    // file is removed, ApplyDefault still applies because nothing was recorded.
    std::ofstream(dir_.Path() / "autostart") << "a file where the folder belongs";
    EXPECT_FALSE(Start().Set(true));
    EXPECT_FALSE(Start().IsOn());
    fs::remove(dir_.Path() / "autostart");
    EXPECT_TRUE(Start().ApplyDefault());
    EXPECT_TRUE(Start().IsOn());
}

}  // namespace
}  // namespace halvorn
