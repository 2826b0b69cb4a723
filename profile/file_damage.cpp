/*
 * Keeps one process-wide log of damaged files whose ".broken" copy was just made, guarded by a
 * mutex, together with one listener called after each new record. KeepDamagedFile records only new
 * copies, and TakeFileDamage drains the log.
 */
#include "profile/file_damage.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace {

struct DamageLog {
    std::mutex lock;
    std::vector<FileDamage> pending;
    std::function<void()> listener;
};

DamageLog& Log() {
    static DamageLog log;
    return log;
}

}  // namespace

bool KeepDamagedFile(DamagedFile kind, const std::filesystem::path& file) {
    // A copy kept earlier returns true without a record, so old damage is not reported again.
    switch (KeepBrokenCopy(file)) {
        case BrokenCopy::kFailed:
            return false;
        case BrokenCopy::kAlreadyKept:
            return true;
        case BrokenCopy::kKept:
            break;
    }
    FileDamage damage{kind, file, BrokenCopyPath(file)};
    Trace("damaged file kept as " + damage.copy.string());
    DamageLog& log = Log();
    std::function<void()> listener;
    {
        std::lock_guard guard(log.lock);
        // Any older record for the same file is dropped, so each file appears once, at the
        // position of its latest damage.
        std::erase_if(log.pending, [&](const FileDamage& old) { return old.file == file; });
        log.pending.push_back(std::move(damage));
        // The listener is copied under the lock and called after the lock is released, so it may
        // call TakeFileDamage without deadlocking on the same mutex.
        listener = log.listener;
    }
    if (listener) listener();
    return true;
}

std::vector<FileDamage> TakeFileDamage() {
    DamageLog& log = Log();
    std::lock_guard guard(log.lock);
    return std::exchange(log.pending, {});
}

void SetFileDamageListener(std::function<void()> listener) {
    DamageLog& log = Log();
    std::lock_guard guard(log.lock);
    log.listener = std::move(listener);
}

}  // namespace halvorn
