// The udev rule made from the identifiers in force.

#include "device/udev_rule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

std::vector<std::string> MatchLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find("TAG+=") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST(UdevRule, BuiltInTableGivesTheKeyboardAndHeadsetInterfacesOnly) {
    const std::string text = UdevRuleText(SupportedInterfaces());
    const std::vector<std::string> expected = {
        R"(SUBSYSTEMS=="usb", ATTRS{modalias}=="usb:v3A17p6E21d*in01", TAG+="uaccess")",
        R"(SUBSYSTEMS=="usb", ATTRS{modalias}=="usb:v2B54p1D07d*in03", TAG+="uaccess")",
    };
    EXPECT_EQ(MatchLines(text), expected);
    EXPECT_NE(text.find(R"(SUBSYSTEM!="hidraw", GOTO="halvorn_device_end")"), std::string::npos);
    EXPECT_NE(text.find(R"(LABEL="halvorn_device_end")"), std::string::npos);
}

TEST(UdevRule, GrantsNoModeGroupOrOwner) {
    const std::string text = UdevRuleText(SupportedInterfaces());
    for (const char* key : {"MODE", "GROUP", "OWNER"}) {
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    }
}

// A model given identifiers (as a device file does) joins the rule with one
// line for its interface, however many of its rows use it.
TEST(UdevRule, RowsGivenIdentifiersJoinOncePerInterface) {
    std::vector<InterfaceSlot> rows(SupportedInterfaces().begin(), SupportedInterfaces().end());
    for (InterfaceSlot& row : rows) {
        if (row.kind == device_kind::kMouse) {
            row.vendorId = 0x1B2C;
            row.productId = 0x00A5;
        }
    }
    const std::vector<std::string> lines = MatchLines(UdevRuleText(rows));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              R"(SUBSYSTEMS=="usb", ATTRS{modalias}=="usb:v1B2Cp00A5d*in01", TAG+="uaccess")");
}

}  // namespace
}  // namespace halvorn
