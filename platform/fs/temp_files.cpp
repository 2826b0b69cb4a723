/*
 * Builds temporary file names by appending ".tmp-" and the process id to a target path, reads the
 * id back out of such a name, and sweeps folders for files whose writer process has gone.
 * TempFileFor makes the name, TempFileOwner parses it back, ProcessExists probes the id, and
 * RemoveStaleTempFiles walks a folder to a bounded depth, combining the last two to decide what to
 * delete.
 */
#include "platform/fs/temp_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/trace/trace.h"

namespace halvorn {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMarker = ".tmp-";

}  // namespace

fs::path TempFileFor(const fs::path& path) {
    fs::path temp = path;
    // For example, "settings.json" written by process 4312 becomes "settings.json.tmp-4312".
    temp += std::string(kMarker) + std::to_string(::getpid());
    return temp;
}

std::optional<pid_t> TempFileOwner(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t at = name.rfind(kMarker);
    // rfind takes the last marker, so "a.tmp-1.tmp-22" yields 22. A name that starts with the
    // marker has no base file and is rejected.
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string digits = name.substr(at + kMarker.size());
    // At most nine digits keeps the accumulation below from overflowing pid_t. A leading zero is
    // refused because to_string never writes one, so "x.tmp-0123" is not treated as a temporary
    // file.
    if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool ProcessExists(pid_t pid) {
    if (pid <= 0) return false;
    // Signal 0 only checks for the process. EPERM means it exists under another user, so its file
    // is kept.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

int RemoveStaleTempFiles(const fs::path& folder, int depth) {
    int removed = 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    // An error opening or advancing the iterator ends the walk quietly, and the count so far is
    // returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind;
        if (entry.is_symlink(kind)) continue;  // never follow a link out of the folder
        if (entry.is_directory(kind)) {
            if (depth > 0) removed += RemoveStaleTempFiles(entry.path(), depth - 1);
            continue;
        }
        const std::optional<pid_t> owner = TempFileOwner(entry.path());
        // A file whose id now belongs to an unrelated live process is kept as well.
        if (!owner || !entry.is_regular_file(kind) || ProcessExists(*owner)) continue;
        std::error_code gone;
        if (fs::remove(entry.path(), gone)) {
            Trace("removed the temporary file of an ended save: " + entry.path().string());
            ++removed;
        } else if (gone) {
            Trace("cannot remove " + entry.path().string() + ": " + gone.message());
        }
    }
    return removed;
}

}  // namespace halvorn
