#pragma once

// What the update check found for one row, and for the whole check.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace halvorn::update {

// List item statuses the check gives a row (the settings window's row
// statuses 0-8 use the same numbers).
inline constexpr int kItemNewer = 1;     // a newer version is offered
inline constexpr int kItemUpToDate = 7;  // nothing newer, or no answer (see outcome)

// How the server answered for a row.
enum class RowOutcome {
    kNotChecked,   // the check has not reached the row yet
    kNewer,        // a valid answer offering a newer version
    kCurrent,      // a valid answer offering nothing newer
    kUnreachable,  // no request could be sent (no server, refused, untrusted certificate)
    kBadReply,     // an error status, a reply too large, not JSON or without "name"
};

// True for the outcomes that reached the server with a usable answer.
inline bool Answered(RowOutcome o) { return o == RowOutcome::kNewer || o == RowOutcome::kCurrent; }

struct CheckResult {
    int status = kItemUpToDate;
    RowOutcome outcome = RowOutcome::kNotChecked;
    int64_t deviceId = 0;
    std::string displayName;         // the row's name in the list
    std::string name;                // the package name the server gave
    std::string currentVersionText;  // "V%04x" of the firmware, or the application's "V..." text
    std::string versionName;
    std::string serverVersionText;  // empty without an answer
    std::string path;               // where the package can be fetched
    // UpdateData/<name>.exe in the temporary folder; empty when the name is
    // not a plain file name (it never leads outside that folder).
    std::filesystem::path localFile;
};

// The whole check, as the settings window shows it (its check statuses 0-4,
// and one more for a program with no update server).
enum class CheckStatus : int {
    kChecking = 0,
    kUpdatesAvailable = 1,
    kNoInformation = 2,  // no usable answer for some row: never "up to date"
    kUpToDate = 4,
    kNoServer = 5,  // no server configured: nothing was asked
};

// 1 when any row offers a newer version; else 4 when every row got a usable
// answer; else 2. An empty list is 4 only when nothing had to be asked.
CheckStatus OverallStatus(std::span<const CheckResult> results);

// Language keys of the texts that tell why a row has no answer ("" for the
// others), and of the no-server notice.
inline constexpr const char* kUnreachableTextKey = "update_server_unreachable_text";
inline constexpr const char* kBadReplyTextKey = "update_bad_reply_text";
inline constexpr const char* kNoServerTextKey = "update_no_server_text";
const char* OutcomeTextKey(RowOutcome outcome);

}  // namespace halvorn::update
