// Which desktop tool opens the keyboard and mouse settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop_settings.h"
#include "tests/support/profile_test_files.h"

namespace halvorn::desktop {
namespace {

// Builds a ProgramFinder that reports a program under /usr/bin only when its name is in the set,
// so SettingsCommand is tested without touching PATH; the set is captured by value so the finder
// can outlive the argument.
ProgramFinder Having(std::set<std::string> programs) {
    return [programs](const std::string& name) -> std::optional<std::filesystem::path> {
        if (!programs.contains(name)) return std::nullopt;
        return std::filesystem::path("/usr/bin") / name;
    };
}

struct Case {
    const char* name;
    std::set<std::string> installed;
    const char* desktop;
    SettingsPage page;
    std::vector<std::string> command;  // empty: none
};

TEST(DesktopSettingsTest, CommandFollowsWhatIsInstalled) {
    // With both desktops' tools and the opener installed, the desktop name decides: KDE gets
    // kcmshell6, any other name falls to gnome-control-center.
    const std::set<std::string> both{"gnome-control-center", "kcmshell6", "xdg-open"};
    const Case cases[] = {
        {"GNOME mouse",
         {"gnome-control-center", "xdg-open"},
         "GNOME",
         SettingsPage::kMouse,
         {"/usr/bin/gnome-control-center", "mouse"}},
        {"GNOME keyboard",
         {"gnome-control-center"},
         "ubuntu:GNOME",
         SettingsPage::kKeyboard,
         {"/usr/bin/gnome-control-center", "keyboard"}},
        {"Plasma 6",
         {"kcmshell6", "xdg-open"},
         "KDE",
         SettingsPage::kMouse,
         {"/usr/bin/kcmshell6", "kcm_mouse"}},
        {"Plasma 5",
         {"kcmshell5"},
         "KDE",
         SettingsPage::kKeyboard,
         {"/usr/bin/kcmshell5", "kcm_keyboard"}},
        {"both, on KDE", both, "KDE", SettingsPage::kMouse, {"/usr/bin/kcmshell6", "kcm_mouse"}},
        {"both, elsewhere",
         both,
         "XFCE",
         SettingsPage::kMouse,
         {"/usr/bin/gnome-control-center", "mouse"}},
        {"only the opener",
         {"xdg-open"},
         "",
         SettingsPage::kMouse,
         {"/usr/bin/xdg-open", "settings://mouse"}},
        {"nothing", {}, "GNOME", SettingsPage::kKeyboard, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = SettingsCommand(c.page, c.desktop, Having(c.installed));
        // An empty expected command means SettingsCommand must return no value at all, not an
        // empty vector.
        if (c.command.empty()) {
            EXPECT_FALSE(command.has_value());
        } else {
            ASSERT_TRUE(command.has_value());
            EXPECT_EQ(*command, c.command);
        }
    }
}

// Only an executable file counts, in PATH's order.
TEST(DesktopSettingsTest, FindOnPathTakesTheFirstExecutable) {
    test::TempDir dir;
    const auto first = dir.Path() / "first";
    const auto second = dir.Path() / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    // Writes a small shell script and sets mode 0755 or 0644, so only the second copy is
    // executable.
    auto make = [](const std::filesystem::path& file, bool executable) {
        std::ofstream(file) << "#!/bin/sh\n";
        ::chmod(file.c_str(), executable ? 0755 : 0644);
    };
    // The first PATH directory holds a non-executable kcmshell6, so the lookup must skip it and
    // return the copy in second.
    make(first / "kcmshell6", false);
    make(second / "kcmshell6", true);
    std::filesystem::create_directories(first / "xdg-open");  // a folder is no program
    // The test changes the process environment, so PATH is saved and set back at the end; an unset
    // PATH is set back as an empty string.
    const char* saved = std::getenv("PATH");
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("PATH", (first.string() + ":" + second.string()).c_str(), 1);
    EXPECT_EQ(FindOnPath("kcmshell6"), second / "kcmshell6");
    EXPECT_EQ(FindOnPath("xdg-open"), std::nullopt);
    EXPECT_EQ(FindOnPath("gnome-control-center"), std::nullopt);
    // A name containing a path separator is not resolved against PATH directories, even though it
    // would reach an executable file.
    EXPECT_EQ(FindOnPath("../second/kcmshell6"), std::nullopt) << "names only";
    ::setenv("PATH", before.c_str(), 1);
}

}  // namespace
}  // namespace halvorn::desktop
