/*
 * Keeps integer and real settings in a JSON object that is loaded once and rewritten whole to the
 * file after each change. Reads come from memory. With an empty path nothing is read and every
 * write fails, yet values still change in memory.
 */
#include "platform/audio/conf_lib/property_store.h"

#include "platform/fs/data_folders.h"
#include "platform/fs/json_file.h"

namespace halvorn::audio::conf {

std::filesystem::path PropertyStore::DefaultPath() {
    const std::filesystem::path root = ConfigRoot(FolderEnvironment::FromProcess());
    // Without a configuration folder the path is empty.
    if (root.empty()) return {};
    return root / "audio-properties.json";
}

PropertyStore::PropertyStore(std::filesystem::path path) : path_(std::move(path)) {
    if (!path_.empty()) values_ = ReadJsonValue(path_);
    // A missing, unreadable or non-object file starts the store as an empty object.
    if (!values_.isObject()) values_ = Json::Value(Json::objectValue);
}

std::optional<int32_t> PropertyStore::Get(const std::string& name) const {
    const Json::Value& value = values_[name];
    // A stored 2.5 is not an int, so Get gives none while GetReal gives 2.5.
    if (!value.isInt()) return std::nullopt;
    return value.asInt();
}

int32_t PropertyStore::GetOr(const std::string& name, int32_t fallback) const {
    return Get(name).value_or(fallback);
}

std::optional<double> PropertyStore::GetReal(const std::string& name) const {
    const Json::Value& value = values_[name];
    if (!value.isNumeric()) return std::nullopt;
    return value.asDouble();
}

bool PropertyStore::Set(const std::string& name, int32_t value) {
    // An unchanged value skips the file write and reports success.
    if (values_[name] == Json::Value(value)) return true;
    values_[name] = value;
    return Write();
}

bool PropertyStore::SetReal(const std::string& name, double value) {
    if (values_[name] == Json::Value(value)) return true;
    values_[name] = value;
    return Write();
}

bool PropertyStore::Write() {
    if (path_.empty()) return false;
    // A true result from CreateFolder is taken as a failure to write.
    if (CreateFolder(path_.parent_path())) return false;
    return WriteJsonFile(path_, values_);
}

}  // namespace halvorn::audio::conf
