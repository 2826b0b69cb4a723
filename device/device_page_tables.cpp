/*
 * Holds two tables with one row per device page, in the same row order: a mutable option table,
 * reached through a function-local static so that SetDeviceOptionIdentifiers and every reader
 * share one copy, and a constant layout table. The option rows start with built-in vendor and
 * product identifiers. Start-up code may overwrite them by kind. After that, ToolQueryReply
 * serializes the rows and FindDeviceOptionRow searches them. A row index found in either table is
 * valid for the other.
 */
#include "device/device_page_tables.h"

#include "device/supported_interfaces.h"

namespace halvorn {
namespace {

constexpr std::string_view kOptionLayout = "XML/CustomControlXML/DeviceOption.xml";
constexpr std::string_view kTabHeaderGroup = "tab_header_device";
constexpr std::string_view kPowerTabLayout = "device_power_switch";
constexpr std::string_view kLightControlName = "cavrel_light";

}  // namespace

namespace {
// Built on the first call and then kept for the program's life, so identifiers written by
// SetDeviceOptionIdentifiers are what later readers see.
std::array<DeviceOptionRow, kDevicePageRowCount>& OptionTableInForce() {
    using namespace device_kind;
    static std::array<DeviceOptionRow, kDevicePageRowCount> table = {{
        {kOptionLayout, kTabHeaderGroup, kPowerTabLayout, "mouse", 1, 0x0000, 0x0000, kMouse, 0},
        {kOptionLayout, kTabHeaderGroup, kPowerTabLayout, "keyboard", 0, 0x3A17, 0x6E21, kKeyboard,
         0},
        {kOptionLayout, kTabHeaderGroup, kPowerTabLayout, "MousePad", 2, 0x0000, 0x0000, kMousePad,
         0},
        {kOptionLayout, kTabHeaderGroup, kPowerTabLayout, "HD", 3, 0x2B54, 0x1D07, kHeadset, 0},
    }};
    return table;
}
}  // namespace

const std::array<DeviceOptionRow, kDevicePageRowCount>& DeviceOptionTable() {
    return OptionTableInForce();
}

// Writes every row whose kind equals `kind`, not just the first. A kind with no row changes
// nothing and reports nothing. For example, kind kHeadset touches only the "HD" row.
void SetDeviceOptionIdentifiers(uint16_t kind, uint16_t vendorId, uint16_t productId) {
    for (DeviceOptionRow& row : OptionTableInForce()) {
        if (row.kind == kind) {
            row.vendorId = vendorId;
            row.productId = productId;
        }
    }
}

const std::array<DeviceLayoutRow, kDevicePageRowCount>& DeviceLayoutTable() {
    static const std::array<DeviceLayoutRow, kDevicePageRowCount> table = {{
        {15, 11, true, -1, "XML/DeviceXml/mousedevice.xml", kLightControlName},
        {170, 170, false, -1, "XML/DeviceXml/keyboarddevice.xml", kLightControlName},
        {15, 0, false, -1, "XML/DeviceXml/mousepaddevice.xml", kLightControlName},
        {13, 0, false, -1, "XML/DeviceXml/zo6533device.xml", kLightControlName},
    }};
    return table;
}

// Layout: 5 header values, then 3 values per row. With 4 rows that is 5 + 4 × 3 = 17 values, or 68
// bytes; the remaining 956 bytes stay zero from the value-initialisation.
std::array<uint8_t, kToolReplySize> ToolQueryReply() {
    std::array<uint8_t, kToolReplySize> reply{};
    std::size_t at = 0;
    // Writes one value as 4 bytes, lowest byte first, and advances `at`; put(0x3A17) writes 17 3A
    // 00 00. The 16-bit row fields are widened to 32 bits.
    const auto put = [&reply, &at](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            reply[at++] = static_cast<uint8_t>(value >> shift);
    };
    for (uint32_t value : {2u, 3u, 0u, 2u}) put(value);
    put(static_cast<uint32_t>(DeviceOptionTable().size()));
    for (const DeviceOptionRow& row : DeviceOptionTable()) {
        put(row.vendorId);
        put(row.productId);
        put(row.kind);
    }
    return reply;
}

// Returns the index of the first row matching all four fields, or nullopt if none does. A query of
// all zeros can match a row whose identifiers were never installed.
std::optional<std::size_t> FindDeviceOptionRow(uint16_t vendorId, uint16_t productId, uint16_t kind,
                                               uint16_t variant) {
    const auto& table = DeviceOptionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const DeviceOptionRow& r = table[i];
        if (r.vendorId == vendorId && r.productId == productId && r.kind == kind &&
            r.variant == variant) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace halvorn
