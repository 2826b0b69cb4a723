#pragma once

// The update check: one request per present row to the update server.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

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

struct UpdateCheckSetup {
    UpdateServerConfig config;
    std::vector<UpdateRow> rows;     // the present rows (PresentRows)
    std::filesystem::path dataRoot;  // where "updatetime.config" is kept
    std::filesystem::path tempRoot;  // UpdateData goes below it
};

// The check of the present rows, one row per call: the request, the reading
// of its answer, and the date of the last check that reached the server.
// It runs no thread of its own: the settings window's worker asks row by
// row, so that one worker serves the real check and the scripted ones of
// tests alike. The HTTP client is the check's own: one thread at a time.
class UpdateCheck {
public:
    explicit UpdateCheck(UpdateCheckSetup setup);

    // False without an update server: nothing is ever asked then.
    bool Configured() const { return setup_.config.HasServer(); }
    const std::vector<UpdateRow>& Rows() const { return setup_.rows; }
    // Asks about row `index`, blocking; gives up soon after `stop` is raised.
    // Without a server, or for no such row, the InitialResult (nothing asked).
    CheckResult Check(std::size_t index, std::stop_token stop = {});

private:
    UpdateCheckSetup setup_;
    std::filesystem::path updateFolder_;
    HttpClient client_;
};

}  // namespace halvorn::update
