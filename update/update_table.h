#pragma once

// The items the update check asks about: one row per updatable device kind
// and one for the application, and how each row gets its current version.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "update/update_config.h"

namespace halvorn::update {

struct UpdateRow {
    uint32_t kind = 0;  // 0 the application (decimal versions), else a device (hexadecimal)
    uint32_t series = 1;
    uint32_t currentVersion = 0;  // 0: the item is not present
    std::string vendor;
    std::string project;
    std::string model;
    std::string displayName;
    std::string versionText;  // the application row's "V..." text, else empty
    // The device kinds (device_kind codes) whose firmware the row checks;
    // empty for the application row.
    std::vector<uint16_t> deviceKinds;

    bool IsApplication() const { return kind == 0; }
};

inline constexpr std::size_t kUpdateRowCount = 4;
inline constexpr std::size_t kMouseUpdateRow = 0;
inline constexpr std::size_t kKeyboardUpdateRow = 1;
inline constexpr std::size_t kSecondKeyboardUpdateRow = 2;
inline constexpr std::size_t kApplicationUpdateRow = 3;

using UpdateTable = std::array<UpdateRow, kUpdateRowCount>;

// The four rows (mouse, keyboard, second keyboard, application) with the
// codes of `config`; every current version 0. The mouse row checks the mouse
// on its cable or receiver, the keyboard row the keyboard on its cable, the
// second keyboard row the keyboard through its receiver.
UpdateTable MakeUpdateTable(const UpdateServerConfig& config);

// A connected device as the main window sees it.
struct ConnectedDevice {
    uint16_t kind = 0;      // device_kind code of the connection in use
    uint16_t firmware = 0;  // its firmware version; 0 when unknown
};

// Fills the current versions: a device row takes the firmware of the first
// connected device of one of its kinds (0 when none is connected); the
// application row takes `appVersion` (GetInstalledAppVersion).
void RefreshCurrentVersions(UpdateTable& table, std::span<const ConnectedDevice> devices,
                            uint32_t appVersion);

// The rows whose current version is not 0, in table order.
std::vector<UpdateRow> PresentRows(const UpdateTable& table);

// vendor_kind_project_model_series, or "NULL" for a row not present.
std::string BuildAppKey(const UpdateRow& row);

}  // namespace halvorn::update
