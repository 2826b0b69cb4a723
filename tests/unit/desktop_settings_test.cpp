// Which desktop tool opens the keyboard and mouse settings.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/desktop/desktop_settings.h"

namespace halvorn::desktop {
namespace {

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
        if (c.command.empty()) {
            EXPECT_FALSE(command.has_value());
        } else {
            ASSERT_TRUE(command.has_value());
            EXPECT_EQ(*command, c.command);
        }
    }
}

}  // namespace
}  // namespace halvorn::desktop
