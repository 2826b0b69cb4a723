/*
 * Keeps the date of the last update check in a JSON file under the data root, as
 * {"updatelasttime": {"value": date}}. A missing or malformed entry is replaced by the given date,
 * and writing keeps the rest of the file.
 */
#include "update/last_check_date.h"

#include <json/value.h>

#include <ctime>

#include "platform/fs/data_folders.h"
#include "platform/fs/json_file.h"

namespace halvorn::update {
namespace {

const char* const kMember = "updatelasttime";

std::filesystem::path FilePath(const std::filesystem::path& dataRoot) {
    return dataRoot / kLastCheckFileName;
}

}  // namespace

std::string DateText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    // Local time without zero padding, so a month or day below ten is written with one digit.
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

std::string ReadOrCreateLastCheckDate(const std::filesystem::path& dataRoot,
                                      const std::string& today) {
    const Json::Value root = ReadJsonValue(FilePath(dataRoot));
    if (root.isObject() && root[kMember].isObject() && root[kMember]["value"].isString())
        return root[kMember]["value"].asString();
    // Today is returned whether or not it could be stored.
    WriteLastCheckDate(dataRoot, today);
    return today;
}

bool WriteLastCheckDate(const std::filesystem::path& dataRoot, const std::string& date) {
    if (dataRoot.empty() || CreateFolder(dataRoot)) return false;
    Json::Value root = ReadJsonValue(FilePath(dataRoot));
    // Other members of the file are kept; only a root or entry that is not an object is replaced.
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    if (!root[kMember].isObject()) root[kMember] = Json::Value(Json::objectValue);
    root[kMember]["value"] = date;
    return WriteJsonFile(FilePath(dataRoot), root);
}

}  // namespace halvorn::update
