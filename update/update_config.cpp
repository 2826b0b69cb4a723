/*
 * Reads the update server's address, product codes and optional extra CA file from the settings
 * file's UpdateServer object, and builds the updates URL from the base address.
 */
#include "update/update_config.h"

#include <json/value.h>

#include <cstdlib>

#include "platform/fs/json_file.h"

namespace halvorn::update {
namespace {

std::string Text(const Json::Value& object, const char* name) {
    const Json::Value& value = object[name];
    // Non-string members read as empty, so the config treats them like missing ones.
    return value.isString() ? value.asString() : std::string();
}

}  // namespace

std::string UpdateServerConfig::UpdatesUrl() const {
    if (baseAddress.empty()) return {};
    std::string url = baseAddress;
    if (url.back() != '/') url += '/';
    return url + "api/updates";
}

UpdateServerConfig ReadUpdateServerConfig(const std::filesystem::path& settingsPath,
                                          const std::string& caFromEnvironment) {
    UpdateServerConfig config;
    // Set before reading the file so a missing or broken file, or one without UpdateServer, still
    // keeps the environment's CA file.
    config.caFile = caFromEnvironment;
    const Json::Value root = ReadJsonValue(settingsPath);
    if (!root.isObject()) return config;
    const Json::Value& server = root[kUpdateServerValue];
    if (!server.isObject()) return config;
    config.baseAddress = Text(server, "BaseAddress");
    config.vendor = Text(server, "Vendor");
    config.project = Text(server, "Project");
    config.appProject = Text(server, "AppProject");
    config.mouseModel = Text(server, "MouseModel");
    config.keyboardModel = Text(server, "KeyboardModel");
    config.secondKeyboardModel = Text(server, "SecondKeyboardModel");
    const std::string caFile = Text(server, "CaFile");
    // An empty CaFile in the file leaves the environment's value in place.
    if (!caFile.empty()) config.caFile = caFile;
    return config;
}

UpdateServerConfig ReadUpdateServerConfigFromProcess(const std::filesystem::path& settingsPath) {
    const char* ca = std::getenv(kCaFileVariable);
    return ReadUpdateServerConfig(settingsPath, ca != nullptr ? ca : "");
}

}  // namespace halvorn::update
