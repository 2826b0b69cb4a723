#pragma once

// Start at login: the user's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/halvorn-device.desktop) starts the program
// with kTrayOption, so that it waits in the tray until the user opens it.
//
// On by default after install: the first run of an installed program writes
// the entry and records the choice in the settings file; from then on only
// the user's choice (Set) writes or removes it, so an entry the user turned
// off never comes back by itself.

#include <filesystem>
#include <string>

#include "platform/fs/data_folders.h"
#include "platform/settings/settings_file.h"

namespace halvorn {

inline constexpr const char* kTrayOption = "--tray";
inline constexpr const char* kStartAtLoginValue = "START_AT_LOGIN";
inline constexpr const char* kAutostartFileName = "halvorn-device.desktop";

// $XDG_CONFIG_HOME/autostart/<kAutostartFileName> (default ~/.config);
// empty when the environment gives no base.
std::filesystem::path AutostartEntryPath(const FolderEnvironment& env);

// The entry's text for `executable`, quoted as the desktop entry format asks.
std::string AutostartEntryText(const std::filesystem::path& executable);

class StartAtLogin {
public:
    StartAtLogin(std::filesystem::path entryPath, SettingsFile settings,
                 std::filesystem::path executable);

    // Whether the entry is there and not turned off in place (Hidden=true,
    // as some desktops' startup settings do): the switch's state.
    bool IsOn() const;

    // The user's choice: writes or removes the entry and records the choice.
    // False (traced) when the entry could not be written or removed.
    bool Set(bool on);

    // The first run's default: writes the entry unless a choice is recorded.
    // True when it wrote the entry.
    bool ApplyDefault();

private:
    std::filesystem::path entryPath_;
    SettingsFile settings_;
    std::filesystem::path executable_;
};

}  // namespace halvorn
