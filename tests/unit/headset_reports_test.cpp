// The virtual headset's check of one light output report.

#include "tools/vdev/headset_reports.h"

#include <gtest/gtest.h>

namespace halvorn::vdev {
namespace {

// The result is 17 bytes: ID 0xFF, then controller and part, with every other byte zero. The check
// accepts this for controller 0x22 with part 0xAD.
std::vector<uint8_t> Report(uint8_t controller, uint8_t part) {
    std::vector<uint8_t> r(17);
    r[0] = 0xFF;
    r[1] = controller;
    r[2] = part;
    return r;
}

TEST(HeadsetReportCheck, RefusesEachFault) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        const char* problem;  // a part of it
    };
    // Copies a report with one byte changed, so each case breaks exactly one rule.
    auto with = [](std::vector<uint8_t> r, std::size_t at, uint8_t value) {
        r[at] = value;
        return r;
    };
    const auto good = Report(0x22, 0xAD);
    const std::vector<Case> cases{
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1), "length"},
        {"report id", with(good, 0, 4), "ID"},
        {"controller", with(good, 1, 0x33), "controller"},
        {"part", with(good, 2, 0xB0), "part"},
        {"byte 3", with(good, 3, 1), "byte 3"},
        {"tail", with(good, 16, 1), "byte 16"},
        {"value", with(good, 5, 248), "above 247"},
        {"second-half byte 10", with(good, 10, 9), "byte 10"},
    };
    // Every case must be refused, and its problem text must contain the expected word.
    for (const Case& c : cases) {
        const auto check = CheckHeadsetLightReport(c.report);
        EXPECT_FALSE(check.valid) << c.name;
        EXPECT_NE(check.problem.find(c.problem), std::string::npos)
            << c.name << ": " << check.problem;
    }
    EXPECT_TRUE(CheckHeadsetLightReport(good).valid);
    // Byte 10 is the seventh light of a first-half report.
    EXPECT_TRUE(CheckHeadsetLightReport(with(Report(0x44, 0xAA), 10, 247)).valid);
}

TEST(HeadsetReportCheck, PartsNameChannelAndHalf) {
    HeadsetLightFrame frame{};
    auto r = Report(0x44, 0xAE);  // green of lights 7..12
    // Bytes 4 to 9 carry lights 7 to 12 with values 1 to 6.
    for (int i = 0; i < 6; ++i) r[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(i + 1);
    const auto check = CheckHeadsetLightReport(r);
    ASSERT_TRUE(check.valid);
    EXPECT_EQ(check.part.channel, 1);
    EXPECT_TRUE(check.part.secondHalf);
    // Controller 0x44 lands in frame[1], and frame[0] stays zero.
    ApplyHeadsetLightReport(frame, check.part, r);
    EXPECT_EQ(frame[1][7][1], 1);
    EXPECT_EQ(frame[1][12][1], 6);
    EXPECT_EQ(frame[0][7][1], 0);
}

}  // namespace
}  // namespace halvorn::vdev
