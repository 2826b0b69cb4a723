/*
 * Checks one light output report and merges accepted ones into the frame. CheckHeadsetLightReport
 * tests length, ID, controller, part byte, padding, values and the second-half byte in that order,
 * and stops at the first failure with its message. The part is filled in before the later tests
 * run, but ApplyHeadsetLightReport must only be given a report whose check came back valid.
 */
#include "tools/vdev/headset_reports.h"

namespace halvorn::vdev {

namespace {

// The first half covers lights 0..6 (7 lights) and the second half lights 7..12 (13 - 7 = 6
// lights).
constexpr int kFirstHalf = 7;
constexpr std::size_t kValuesAt = 4;
constexpr std::size_t kLastValueByte = 10;

}  // namespace

HeadsetReportCheck CheckHeadsetLightReport(std::span<const uint8_t> report) {
    HeadsetReportCheck check;
    auto fail = [&check](std::string problem) {
        check.problem = std::move(problem);
        return check;
    };
    if (report.size() != kHeadsetLightReportSize)
        return fail("length " + std::to_string(report.size()) + ", not 17");
    if (report[0] != kHeadsetLightReportId) return fail("report ID is not 0xFF");
    if (report[1] != 0x22 && report[1] != 0x44) return fail("no controller 0x22 or 0x44");
    if (report[2] < 0xAA || report[2] > 0xAF) return fail("no colour part 0xAA..0xAF");
    check.part.controller = report[1];
    // Example: 0xAE gives part 4, which is channel 1 (green) in the second half.
    const int part = report[2] - 0xAA;
    // 0xAA..0xAC red, green, blue of the first half; 0xAD..0xAF of the second.
    check.part.channel = part % 3;
    check.part.secondHalf = part >= 3;
    if (report[3] != 0) return fail("byte 3 is not 0");
    // Bytes 11..16 lie past the last value byte and must be zero.
    for (std::size_t i = kLastValueByte + 1; i < report.size(); ++i) {
        if (report[i] != 0) return fail("byte " + std::to_string(i) + " is not 0");
    }
    // First-half values sit in bytes 4..10 and second-half values in bytes 4..9; byte 10 is then
    // tested separately.
    const std::size_t values = check.part.secondHalf ? kHeadsetLightCount - kFirstHalf : kFirstHalf;
    for (std::size_t i = 0; i < values; ++i) {
        if (report[kValuesAt + i] > kHeadsetLightLimit)
            return fail("value " + std::to_string(report[kValuesAt + i]) + " above 247");
    }
    if (check.part.secondHalf && report[kLastValueByte] != 0)
        return fail("byte 10 of a second-half report is not 0");
    check.valid = true;
    return check;
}

void ApplyHeadsetLightReport(HeadsetLightFrame& frame, const HeadsetLightPart& part,
                             std::span<const uint8_t> report) {
    // 0x22 maps to index 0 and any other controller to index 1; the check lets only 0x44 reach
    // here as that other one.
    auto& lights = frame[part.controller == 0x22 ? 0 : 1];
    const int first = part.secondHalf ? kFirstHalf : 0;
    const int count = part.secondHalf ? kHeadsetLightCount - kFirstHalf : kFirstHalf;
    // Example: a second-half report copies bytes 4..9 into lights 7..12 of the chosen channel.
    for (int i = 0; i < count; ++i) {
        lights[static_cast<std::size_t>(first + i)][static_cast<std::size_t>(part.channel)] =
            report[kValuesAt + static_cast<std::size_t>(i)];
    }
}

}  // namespace halvorn::vdev
