/*
 * Starts the desktop's own keyboard or mouse settings in a detached process. SettingsCommand walks
 * a fixed preference list of tools and asks the finder for each program. It builds a two-word
 * command from the found path and that tool's argument for the page. FindOnPath is the real
 * finder, searching PATH the way a shell does. DesktopSettings::Open feeds both with
 * XDG_CURRENT_DESKTOP and passes the command to process::StartDetached.
 */
#include "platform/desktop/desktop_settings.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/process/spawn.h"
#include "platform/trace/trace.h"

namespace halvorn::desktop {

namespace {

// A tool's program name to look up, then its argument for the keyboard page and for the mouse
// page.
struct Tool {
    const char* program;
    const char* keyboard;
    const char* mouse;
};

constexpr Tool kGnome{"gnome-control-center", "keyboard", "mouse"};
constexpr Tool kKde6{"kcmshell6", "kcm_keyboard", "kcm_mouse"};
constexpr Tool kKde5{"kcmshell5", "kcm_keyboard", "mouse"};
constexpr Tool kOpener{"xdg-open", "settings://keyboard", "settings://mouse"};

// Matches each entry exactly and case-sensitively: "ubuntu:GNOME" checks "ubuntu" and then "GNOME"
// and gives false, while "KDE" gives true. Empty text gives false.
bool NamesKde(std::string_view desktop) {
    // A colon-separated list, such as "KDE" or "ubuntu:GNOME".
    while (!desktop.empty()) {
        const std::size_t end = desktop.find(':');
        if (desktop.substr(0, end) == "KDE") return true;
        if (end == std::string_view::npos) break;
        desktop.remove_prefix(end + 1);
    }
    return false;
}

class DesktopSettings : public IDesktopSettings {
public:
    bool Open(SettingsPage page) override {
        // An unset variable counts as empty, which puts GNOME first.
        const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
        const auto command = SettingsCommand(page, desktop != nullptr ? desktop : "", FindOnPath);
        if (!command) {
            Trace("no desktop settings tool on PATH");
            return false;
        }
        // Only success is traced; a failure is left to the caller through the result.
        const bool started = process::StartDetached(*command);
        if (started) Trace("desktop settings: " + command->front());
        return started;
    }
};

}  // namespace

std::optional<std::vector<std::string>> SettingsCommand(SettingsPage page,
                                                        std::string_view currentDesktop,
                                                        const ProgramFinder& find) {
    const bool kdeFirst = NamesKde(currentDesktop);
    // Some programs appear twice in the list. With KDE named, the order is kcmshell6, kcmshell6,
    // kcmshell5, gnome-control-center, xdg-open; otherwise gnome-control-center leads and comes
    // again fourth.
    const Tool* order[] = {kdeFirst ? &kKde6 : &kGnome, &kKde6, &kKde5, &kGnome, &kOpener};
    for (const Tool* tool : order) {
        // The first program found wins. On a KDE desktop with only kcmshell5 installed, the
        // keyboard page gives {its path, "kcm_keyboard"}.
        if (const auto path = find(tool->program)) {
            return std::vector<std::string>{
                path->string(), page == SettingsPage::kKeyboard ? tool->keyboard : tool->mouse};
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An empty name, or one containing a slash, is never searched for.
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string_view rest = path;
    while (true) {
        const std::size_t end = rest.find(':');
        // An empty entry is the current folder, as the shell takes it.
        const std::string_view folder = rest.substr(0, end);
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / name;
        std::error_code ec;
        // A candidate must be a regular file and pass access(X_OK). For PATH "/usr/bin::/bin", the
        // checks are /usr/bin/name, then ./name, then /bin/name.
        if (std::filesystem::is_regular_file(candidate, ec) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // The last entry has no colon after it, so the search ends here.
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

std::unique_ptr<IDesktopSettings> MakeDesktopSettings() {
    return std::make_unique<DesktopSettings>();
}

}  // namespace halvorn::desktop
