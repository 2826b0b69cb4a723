#pragma once

// The desktop's own keyboard and mouse settings, opened from the mouse
// page's pointer tab. The program only starts the desktop's settings tool
// and never waits for it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::desktop {

enum class SettingsPage { kKeyboard, kMouse };

class IDesktopSettings {
public:
    virtual ~IDesktopSettings() = default;
    // Starts the desktop's settings for `page`. False when this desktop has
    // no tool for them or the tool could not be started (the caller tells
    // the user).
    virtual bool Open(SettingsPage page) = 0;
};

// The command that opens `page` with the first of these that `find` (a
// program name to its path, or nothing) finds: GNOME's gnome-control-center,
// KDE's kcmshell6 then kcmshell5 (KDE's first when `currentDesktop`, as
// XDG_CURRENT_DESKTOP says, names KDE), else xdg-open on a settings URI;
// nothing when none is there. The first word is the program's path.
using ProgramFinder = std::function<std::optional<std::filesystem::path>(const std::string&)>;
std::optional<std::vector<std::string>> SettingsCommand(SettingsPage page,
                                                        std::string_view currentDesktop,
                                                        const ProgramFinder& find);

// A program on PATH, as a shell would find it; nothing when it is not there.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

// The real one: runs SettingsCommand with FindOnPath, detached, so that the
// tool outlives neither a wait of ours nor a zombie of its own.
std::unique_ptr<IDesktopSettings> MakeDesktopSettings();

}  // namespace halvorn::desktop
