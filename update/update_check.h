#pragma once

// The update check: one request per present row to the update server, and
// the worker that runs them for the settings window.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/message_loop.h"
#include "update/check_result.h"
#include "update/http_client.h"
#include "update/update_config.h"
#include "update/update_table.h"

namespace halvorn::update {

// The reply buffer's size: a longer reply is refused.
inline constexpr std::size_t kReplyBufferSize = 102400;

// The form body for a row: "app_key=<key>&version=<n>" (n decimal for the
// application, lower-case hexadecimal for a device) and one terminating NUL,
// which the Content-Length counts.
std::string RequestBody(const UpdateRow& row);

// What a row shows before its answer: status 7, the display name and the
// current version text, no server version.
CheckResult InitialResult(const UpdateRow& row);

// Asks the server about one row. `updateFolder` is where packages would go
// (TempRoot/UpdateData); it is created when a usable name arrives.
CheckResult CheckUpdate(HttpClient& client, const std::string& url, const UpdateRow& row,
                        const std::filesystem::path& updateFolder, std::stop_token stop = {});

// What HttpRequest's result `got` and the reply buffer mean for `row`.
CheckResult ReadReply(const UpdateRow& row, long got, std::span<const char> reply,
                      const std::filesystem::path& updateFolder);

// Messages the worker posts to the window (loop thread).
namespace update_message {
inline constexpr uint32_t kRowChecked = 0x0400 + 310;  // row index / 0: Result(index) is new
inline constexpr uint32_t kCheckDone = 0x0400 + 311;   // CheckStatus / 0
}  // namespace update_message

struct UpdateCheckSetup {
    UpdateServerConfig config;
    std::vector<UpdateRow> rows;     // the present rows (PresentRows)
    std::filesystem::path dataRoot;  // where "updatetime.config" is kept
    std::filesystem::path tempRoot;  // UpdateData goes below it
};

// Runs the check on a std::jthread. The worker touches no control: it posts
// kRowChecked after each row and kCheckDone at the end to `window`, and the
// window reads Result/Status on the loop thread. Destroying the check stops
// the request under way and joins the worker.
class UpdateCheck {
public:
    UpdateCheck(loop::MessageLoop& loop, loop::TargetId window, UpdateCheckSetup setup);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Starts the worker once; with no server configured it asks nothing and
    // posts kCheckDone with kNoServer.
    void Start();
    // Asks the worker to end and waits for it.
    void Stop();

    std::size_t RowCount() const { return rowCount_; }
    // Row `index`'s result so far (its InitialResult before its answer).
    CheckResult Result(std::size_t index) const;
    std::vector<CheckResult> Results() const;
    CheckStatus Status() const;

private:
    void Run(std::stop_token stop);

    loop::MessageLoop& loop_;
    loop::TargetId window_;
    UpdateCheckSetup setup_;
    std::size_t rowCount_;
    mutable std::mutex mutex_;
    std::vector<CheckResult> results_;
    CheckStatus status_ = CheckStatus::kChecking;
    std::jthread worker_;
};

}  // namespace halvorn::update
