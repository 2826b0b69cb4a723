#pragma once

// The USB identifiers in force for each device kind of the supported-
// interface table. The table itself carries only the keyboard's and the
// headset's; the other kinds take theirs from device files: a system-wide
// one beside the default data (for packagers) and one in the user's
// configuration folder that adds to it, both named devices.json:
//
//   {"Devices": [
//       {"Kind": "mouse", "Vendor": "3A17", "Product": "6E31"},
//       {"Kind": "mouse-receiver", "Vendor": "0x3a17", "Product": 28210}
//   ]}
//
// Kind is keyboard-receiver, mouse, mouse-receiver or mouse-pad; Vendor and
// Product are hexadecimal text (with or without 0x) or a number, 1 to FFFF.
// A later entry for a kind replaces an earlier one (the user file's the
// system file's). A malformed file is refused whole; an entry for the
// keyboard or the headset, or one whose identifiers are those of another
// kind in force, is refused alone. Each refusal is traced with its reason.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "device/supported_interfaces.h"

namespace halvorn {

inline constexpr std::string_view kDeviceFileName = "devices.json";

enum class IdentifierSource { kBuiltIn, kSystemFile, kUserFile };

struct DeviceIdentifier {
    uint16_t kind = 0;
    uint16_t vendorId = 0;  // 0000:0000 never binds
    uint16_t productId = 0;
    IdentifierSource source = IdentifierSource::kBuiltIn;
    std::filesystem::path file;  // the device file it comes from, if any
};

class DeviceIdentifiers {
public:
    // The table's own: one entry per kind in table order.
    DeviceIdentifiers();

    // Adds the entries of one device file's text; false when the file is
    // refused whole (nothing changes then).
    bool AddFileText(std::string_view text, IdentifierSource source,
                     const std::filesystem::path& file);
    // The same for a file on disk; a missing file adds nothing and is no error.
    bool AddFile(const std::filesystem::path& file, IdentifierSource source);

    const std::vector<DeviceIdentifier>& Entries() const { return entries_; }
    const DeviceIdentifier* ForKind(uint16_t kind) const;

    // The supported-interface table with these identifiers in its rows.
    std::array<InterfaceSlot, kSupportedInterfaceCount> Apply() const;

private:
    std::vector<DeviceIdentifier> entries_;
};

// The system file (in the DefaultData folder) and then the user's (in the
// configuration folder); empty folders are skipped.
DeviceIdentifiers LoadDeviceIdentifiers(const std::filesystem::path& defaultData,
                                        const std::filesystem::path& configFolder);

// Puts `ids` in force for SupportedInterfaces() and DeviceOptionTable().
// Called once at start-up, before any thread reads the tables (tests may
// call it again between cases).
void InstallDeviceIdentifiers(const DeviceIdentifiers& ids);

// The identifiers in force (the table's own until something is installed).
const DeviceIdentifiers& InstalledDeviceIdentifiers();

// "built in", "system file", "user file".
std::string_view IdentifierSourceName(IdentifierSource source);

// "keyboard-receiver", "mouse", ... as device files name the kinds; empty
// for a kind files cannot name.
std::string_view DeviceFileKindName(uint16_t kind);

}  // namespace halvorn
