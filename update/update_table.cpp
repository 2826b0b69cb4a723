/*
 * Builds the four update rows from the server config and fills each row's current version from the
 * connected devices or the installed application. It then picks out the present rows and forms
 * each row's app key for the request. A currentVersion of 0 marks a row absent, which both
 * PresentRows and BuildAppKey rely on.
 */
#include "update/update_table.h"

#include <algorithm>

#include "device/supported_interfaces.h"
#include "update/app_version.h"

namespace halvorn::update {

UpdateTable MakeUpdateTable(const UpdateServerConfig& config) {
    using namespace device_kind;
    UpdateTable table;
    // Fields in UpdateRow order: kind, series, current version, vendor, project, model, display
    // name, version text, device kinds. The mouse and keyboard rows are kind 1, the second
    // keyboard kind 2 and the application kind 0. The display name repeats the model except for
    // the application's "AP".
    table[kMouseUpdateRow] = {1,
                              1,
                              0,
                              config.vendor,
                              config.project,
                              config.mouseModel,
                              config.mouseModel,
                              "",
                              {kMouse, kMouseReceiver}};
    table[kKeyboardUpdateRow] = {1,
                                 1,
                                 0,
                                 config.vendor,
                                 config.project,
                                 config.keyboardModel,
                                 config.keyboardModel,
                                 "",
                                 {kKeyboard}};
    table[kSecondKeyboardUpdateRow] = {2,
                                       1,
                                       0,
                                       config.vendor,
                                       config.project + "_1",
                                       config.secondKeyboardModel,
                                       config.secondKeyboardModel,
                                       "",
                                       {kKeyboardReceiver}};
    table[kApplicationUpdateRow] = {0,
                                    1,
                                    0,
                                    config.vendor,
                                    config.appProject,
                                    config.keyboardModel,
                                    "AP",
                                    InstalledAppVersionLabel(),
                                    {}};
    return table;
}

void RefreshCurrentVersions(UpdateTable& table, std::span<const ConnectedDevice> devices,
                            uint32_t appVersion) {
    for (UpdateRow& row : table) {
        if (row.IsApplication()) {
            // The application row is present whenever appVersion is not 0.
            row.currentVersion = appVersion;
            continue;
        }
        // Reset first so a device no longer connected leaves its row absent.
        row.currentVersion = 0;
        const auto device = std::find_if(devices.begin(), devices.end(), [&](const auto& d) {
            // Devices with unknown firmware are skipped, so a later device of the same kinds can
            // still supply the version; the first match wins.
            return d.firmware != 0 && std::find(row.deviceKinds.begin(), row.deviceKinds.end(),
                                                d.kind) != row.deviceKinds.end();
        });
        if (device != devices.end()) row.currentVersion = device->firmware;
    }
}

std::vector<UpdateRow> PresentRows(const UpdateTable& table) {
    std::vector<UpdateRow> rows;
    for (const UpdateRow& row : table)
        if (row.currentVersion != 0) rows.push_back(row);
    return rows;
}

std::string BuildAppKey(const UpdateRow& row) {
    // For example, vendor "ABCDE", kind 1, project "ABCD1234", model "MS" and series 1 give
    // "ABCDE_1_ABCD1234_MS_1".
    if (row.currentVersion == 0) return "NULL";
    return row.vendor + "_" + std::to_string(row.kind) + "_" + row.project + "_" + row.model + "_" +
           std::to_string(row.series);
}

}  // namespace halvorn::update
