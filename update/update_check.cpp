/*
 * Asks the update server about one row and turns its reply into a CheckResult. RequestBody builds
 * the POST form, CheckUpdate sends it through the caller's HttpClient into a fixed buffer, and
 * ReadReply reads the JSON answer. ReadReply uses ServerIsNewer to decide whether the offered
 * version beats the installed one and LocalFile to decide where the package would be stored.
 * UpdateCheck holds the setup, its own HTTP client and the package folder, and checks one row per
 * call. It writes today's date to the last-check file whenever the server answered.
 */
#include "update/update_check.h"

#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/fs/data_folders.h"
#include "platform/fs/file_name.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "update/app_version.h"
#include "update/last_check_date.h"

namespace halvorn::update {
namespace {

// Device versions as text: 0x102 gives "V0102"; values wider than four hex digits print all their
// digits.
std::string Hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "V%04x", value);
    return text;
}

// What the row shows as installed: a device's number in hexadecimal, or the application's own
// text. When that text is empty it falls back to "V" with the decimal number, so 5 gives "V5".
std::string CurrentVersionText(const UpdateRow& row) {
    if (!row.IsApplication()) return Hex4(row.currentVersion);
    return row.versionText.empty() ? "V" + std::to_string(row.currentVersion) : row.versionText;
}

// A member as text: strings as they are, numbers written out, else empty.
std::string MemberText(const Json::Value& reply, const char* name) {
    // A negative number fails isUInt64 and is written by the signed branch; null, arrays and
    // objects give empty.
    const Json::Value& value = reply[name];
    if (value.isString()) return value.asString();
    if (value.isUInt64()) return std::to_string(value.asUInt64());
    if (value.isInt64()) return std::to_string(value.asInt64());
    return {};
}

// The leading digits of `text` in `base`; anything else before them gives 0,
// as the server's older clients read it. Too many digits saturate.
uint64_t VersionNumber(const std::string& text, int base) {
    // For example, "1a" in base 16 gives 26, in base 10 it gives 1 because reading stops at 'a',
    // and "v2" gives 0.
    uint64_t value = 0;
    for (char ch : text) {
        int digit = -1;
        if (ch >= '0' && ch <= '9') digit = ch - '0';
        if (base == 16 && ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
        if (base == 16 && ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
        if (digit < 0) break;
        const auto b = static_cast<uint64_t>(base);
        // Checked before multiplying so value * base + digit cannot wrap: once the next step would
        // pass UINT64_MAX, the result is UINT64_MAX.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / b) return UINT64_MAX;
        value = value * b + static_cast<uint64_t>(digit);
    }
    return value;
}

bool ServerIsNewer(const UpdateRow& row, const std::string& version,
                   const std::string& versionName) {
    // Devices compare the server's text read as hexadecimal: "0258" is 0x258, newer than an
    // installed 0x257. A version sent as the JSON number 258 is written by MemberText as "258" and
    // so also reads as 0x258.
    if (!row.IsApplication()) return VersionNumber(version, 16) > row.currentVersion;
    // The application's number drops the dots ("1.10.0" would read 1100 and
    // beat "2.0.0"): compare the dotted names part by part when both parse.
    const auto installed = ParseVersionText(row.versionText);
    const auto offered = ParseVersionText(versionName);
    if (installed && offered) return IsNewerVersion(*offered, *installed);
    // When either dotted name does not parse, the decimal number decides.
    return VersionNumber(version, 10) > row.currentVersion;
}

// The package's local file; empty for a name that would leave the folder.
std::filesystem::path LocalFile(const std::filesystem::path& updateFolder,
                                const std::string& name) {
    if (updateFolder.empty() || name.empty()) return {};
    const std::string file = name + ".exe";
    bool control = false;
    // Control characters are refused on top of what IsPlainFileName rejects, and both the bare
    // name and the name with ".exe" must pass.
    for (unsigned char ch : file) control = control || ch < 0x20 || ch == 0x7f;
    if (control || !IsPlainFileName(file) || !IsPlainFileName(name)) {
        Trace("update: package name refused as a file name: " + name);
        return {};
    }
    if (CreateFolder(updateFolder)) return {};
    return updateFolder / file;
}

}  // namespace

std::string RequestBody(const UpdateRow& row) {
    char version[32];
    // The same number is sent differently per row: 0x102 goes as "258" for the application and as
    // "102" for a device.
    std::snprintf(version, sizeof version, row.IsApplication() ? "%u" : "%x",
                  static_cast<unsigned>(row.currentVersion));
    std::string body = "app_key=" + BuildAppKey(row) + "&version=" + version;
    body.push_back('\0');
    return body;
}

CheckResult InitialResult(const UpdateRow& row) {
    // Up to date and not checked until a reply says otherwise.
    CheckResult result;
    result.status = kItemUpToDate;
    result.outcome = RowOutcome::kNotChecked;
    result.displayName = row.displayName;
    result.currentVersionText = CurrentVersionText(row);
    return result;
}

CheckResult CheckUpdate(HttpClient& client, const std::string& url, const UpdateRow& row,
                        const std::filesystem::path& updateFolder, std::stop_token stop) {
    const std::string body = RequestBody(row);
    // A zero-filled buffer of fixed size; the count HttpRequest returns says how much of it is
    // reply.
    std::vector<char> reply(kReplyBufferSize, '\0');
    const long got =
        client.HttpRequest("POST", url, std::as_bytes(std::span(body)), reply, std::move(stop));
    return ReadReply(row, got, reply, updateFolder);
}

CheckResult ReadReply(const UpdateRow& row, long got, std::span<const char> reply,
                      const std::filesystem::path& updateFolder) {
    CheckResult result = InitialResult(row);
    // An error, no bytes, or a count beyond the buffer leaves nothing to parse.
    if (got <= 0 || static_cast<std::size_t>(got) > reply.size()) {
        // A negative count, or a buffer that starts with the kNoLinkServer text, counts as
        // unreachable; min keeps the comparison inside a buffer shorter than that text. Any other
        // failure, including a count of 0 with other content, is a bad reply.
        const bool unreachable =
            got < 0 ||
            std::string_view(reply.data(), std::min(reply.size(), kNoLinkServer.size())) ==
                kNoLinkServer;
        result.outcome = unreachable ? RowOutcome::kUnreachable : RowOutcome::kBadReply;
        return result;
    }
    Json::Value root;
    // Only the first got bytes are parsed; the rest is zero fill. A reply without a string "name"
    // is not an answer.
    if (!ParseJsonText(std::string(reply.data(), static_cast<std::size_t>(got)), root) ||
        !root.isObject() || !root["name"].isString()) {
        Trace("update: the reply for " + BuildAppKey(row) + " is not an update answer");
        result.outcome = RowOutcome::kBadReply;
        return result;
    }
    result.name = root["name"].asString();
    result.path = MemberText(root, "path");
    result.versionName = MemberText(root, "version_name");
    const std::string version = MemberText(root, "version");
    const Json::Value& deviceId = root["device_id"];
    // A missing or non-integer device_id gives 0.
    result.deviceId = deviceId.isInt64() ? deviceId.asInt64() : 0;
    if (result.name.empty()) {
        // The server knows no package for the row: nothing newer.
        result.outcome = RowOutcome::kCurrent;
        return result;
    }
    // A device's "0258" shows as "V0258", the same shape as CurrentVersionText's "V%04x".
    result.serverVersionText = row.IsApplication() ? result.versionName : "V" + version;
    // This may be empty when the name is refused or no folder is set; the newer-or-current verdict
    // does not depend on it.
    result.localFile = LocalFile(updateFolder, result.name);
    const bool newer = ServerIsNewer(row, version, result.versionName);
    result.status = newer ? kItemNewer : kItemUpToDate;
    result.outcome = newer ? RowOutcome::kNewer : RowOutcome::kCurrent;
    return result;
}

UpdateCheck::UpdateCheck(UpdateCheckSetup setup)
    : setup_(std::move(setup)),
      updateFolder_(setup_.tempRoot.empty() ? std::filesystem::path()
                                            : setup_.tempRoot / "UpdateData") {
    HttpSettings settings;
    settings.extraCaFile = setup_.config.caFile;
    client_.HttpClientInit(std::move(settings));
}

CheckResult UpdateCheck::Check(std::size_t index, std::stop_token stop) {
    // An index past the rows gives a default-constructed CheckResult, not InitialResult.
    if (index >= setup_.rows.size()) return {};
    const UpdateRow& row = setup_.rows[index];
    // Without a server, no request is sent.
    if (!Configured()) return InitialResult(row);
    CheckResult result =
        CheckUpdate(client_, setup_.config.UpdatesUrl(), row, updateFolder_, std::move(stop));
    // The date moves only when Answered accepts the outcome; the write's result is not checked.
    if (Answered(result.outcome)) {
        WriteLastCheckDate(setup_.dataRoot, DateText(std::chrono::system_clock::now()));
    }
    return result;
}

}  // namespace halvorn::update
