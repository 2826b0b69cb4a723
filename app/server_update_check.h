#pragma once

// The settings window's update check against the configured update server:
// the rows of the update table whose item is present (the connected
// devices' firmware, by kind, and the program), one request per row on the
// window's worker, and the date of the last check that reached the server.

#include <filesystem>
#include <memory>
#include <vector>

#include "windows/update_source.h"

namespace halvorn {

struct ServerUpdateCheckSetup {
    std::filesystem::path settingsFile;  // the server and product codes
    std::filesystem::path dataRoot;      // "updatetime.config"
    std::filesystem::path tempRoot;      // UpdateData goes below it
};

// The check for one opening of the settings window.
std::unique_ptr<IUpdateCheck> MakeServerUpdateCheck(const ServerUpdateCheckSetup& setup,
                                                    const std::vector<ConnectedFirmware>& devices);

}  // namespace halvorn
