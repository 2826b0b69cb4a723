#pragma once

// Where the update server is and the product codes it knows our items by.
// They live in the settings file beside the language, as the member
// "UpdateServer":
//
//   "UpdateServer" : {
//      "BaseAddress" : "https://updates.example.com/",  // requests go to <base>api/updates
//      "Vendor" : "ABCDE",            // five upper-case letters, every row
//      "Project" : "ABCD1234",        // the mouse and keyboard rows; the second
//                                     // keyboard row adds "_1"
//      "AppProject" : "APP",          // the application row's marker
//      "MouseModel" : "MS",
//      "KeyboardModel" : "KB",        // also the application row's model
//      "SecondKeyboardModel" : "K01",
//      "CaFile" : "/path/to/extra-ca.pem"   // optional: an authority trusted
//                                           // besides the system's
//   }
//
// HALVORN_UPDATE_CA_FILE in the environment names the extra authority too
// (the setting wins). Without a base address no server is configured, and
// the check asks nothing.

#include <filesystem>
#include <string>

namespace halvorn::update {

inline constexpr const char* kUpdateServerValue = "UpdateServer";
inline constexpr const char* kCaFileVariable = "HALVORN_UPDATE_CA_FILE";

struct UpdateServerConfig {
    std::string baseAddress;
    std::string vendor;
    std::string project;
    std::string appProject;
    std::string mouseModel;
    std::string keyboardModel;
    std::string secondKeyboardModel;
    std::filesystem::path caFile;

    bool HasServer() const { return !baseAddress.empty(); }
    // <base>api/updates, a '/' put between when the base lacks it.
    std::string UpdatesUrl() const;
};

// The configuration in the settings file at `settingsPath`; a missing or
// broken file, or one without "UpdateServer", gives no server. Members that
// are not strings count as missing. `caFromEnvironment` is used when the file
// names no CA file.
UpdateServerConfig ReadUpdateServerConfig(const std::filesystem::path& settingsPath,
                                          const std::string& caFromEnvironment = {});

// ReadUpdateServerConfig with $HALVORN_UPDATE_CA_FILE.
UpdateServerConfig ReadUpdateServerConfigFromProcess(const std::filesystem::path& settingsPath);

}  // namespace halvorn::update
