/*
 * Writes, reads and removes the user's autostart desktop entry, and keeps the recorded choice in
 * the settings file. Set is the one method that changes the entry and records the choice.
 * ApplyDefault calls Set only while no choice is recorded. IsOn reads the file rather than the
 * setting, so an entry the desktop turned off in place shows as off.
 */
#include "platform/settings/start_at_login.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace fs = std::filesystem;
namespace {

// Any stored value other than -1 counts as a recorded choice, including 0 (off).
constexpr int kChoiceUnset = -1;

// One argument of an Exec line: quoted when it holds a reserved character,
// with `"`, `` ` ``, `$` and `\` escaped inside the quotes; then escaped once
// more as a string value (`\` doubled), and `%` doubled as a field code.
std::string ExecArgument(const std::string& arg) {
    // An empty argument is quoted as well; otherwise it would leave no word on the Exec line.
    bool reserved = arg.empty();
    for (char c : arg) {
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) {
            reserved = true;
        }
    }
    std::string quoted;
    if (reserved) quoted += '"';
    for (char c : arg) {
        if (reserved && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
    }
    if (reserved) quoted += '"';
    std::string value;
    // Second pass, over the quoted text. For example, a$b is reserved and becomes "a\$b" in the
    // first pass, then "a\\$b" here. 50% holds no reserved character, so it stays unquoted and
    // becomes 50%%.
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else if (c == '\n') {
            value += "\\n";
        } else {
            value += c;
        }
    }
    return value;
}

}  // namespace

fs::path AutostartEntryPath(const FolderEnvironment& env) {
    // ConfigRoot is <config base>/<our folder>; the entry goes in the base's.
    const fs::path root = ConfigRoot(env);
    // An empty root stays empty, and Set and IsOn treat that as having no entry. For
    // ~/.config/<folder>, the result is ~/.config/autostart/halvorn-device.desktop.
    return root.empty() ? root : root.parent_path() / "autostart" / kAutostartFileName;
}

std::string AutostartEntryText(const fs::path& executable) {
    const std::string exec = ExecArgument(executable.string());
    // TryExec repeats the quoted executable, so a desktop may skip the entry once that file is
    // gone.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Halvorn Device\n"
           "Comment=Waits in the tray for the Halvorn devices\n"
           "Exec=" +
           exec + " " + kTrayOption +
           "\n"
           "TryExec=" +
           exec +
           "\n"
           "Icon=halvorn-device\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

StartAtLogin::StartAtLogin(fs::path entryPath, SettingsFile settings, fs::path executable)
    : entryPath_(std::move(entryPath)),
      settings_(std::move(settings)),
      executable_(std::move(executable)) {}

bool StartAtLogin::IsOn() const {
    std::error_code error;
    // A missing file, or a path that is not a regular file, reads as off. Passing the error code
    // keeps is_regular_file from throwing.
    if (entryPath_.empty() || !fs::is_regular_file(entryPath_, error)) return false;
    // Desktops' own startup settings may turn an entry off in place.
    std::ifstream in(entryPath_);
    for (std::string line; std::getline(in, line);) {
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

bool StartAtLogin::Set(bool on) {
    if (entryPath_.empty()) return false;
    bool done = false;
    if (on) {
        // The entry is written only when CreateFolder returns a false result, which this code
        // treats as the folder being ready.
        done = !CreateFolder(entryPath_.parent_path()) &&
               WriteTextFile(entryPath_, AutostartEntryText(executable_));
    } else {
        std::error_code error;
        // Removing an entry that is already gone is no error for fs::remove, so turning off twice
        // still succeeds and records 0.
        fs::remove(entryPath_, error);
        done = !error;
    }
    if (!done) {
        Trace("cannot " + std::string(on ? "write " : "remove ") + entryPath_.string());
        return false;
    }
    // The choice is recorded only after the file change succeeded. A failed write therefore leaves
    // no choice, and ApplyDefault tries again on the next run.
    settings_.SetInt(kStartAtLoginValue, on ? 1 : 0);
    return true;
}

bool StartAtLogin::ApplyDefault() {
    if (settings_.GetInt(kStartAtLoginValue, kChoiceUnset) != kChoiceUnset) return false;
    return Set(true);
}

}  // namespace halvorn
