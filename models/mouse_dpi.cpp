/*
 * Converts between a stage value, which the mouse stores, and the DPI shown, using the sensor id,
 * step, highest value and lowest DPI read as little-endian fields of the information block. Values
 * count in steps of `step` above the lowest DPI; on the wide-step sensor each value past 48 adds
 * 200 DPI, and DpiToStage uses the same corner so the two functions invert each other. Stage
 * colours convert between clamped channels and opaque ARGB.
 */
#include "models/mouse_dpi.h"

#include <algorithm>
#include <limits>

namespace halvorn::mouse {

namespace {

constexpr std::size_t kInfoBytes = 16;

int Le16(std::span<const uint8_t> bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

int StepOf(const DpiScale& scale) { return std::max(scale.step, 1); }

bool WideSteps(const DpiScale& scale) { return scale.sensor == kWideStepSensor; }

uint8_t Channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

DpiScale DpiScaleOfInfo(std::span<const uint8_t> info) {
    if (info.size() < kInfoBytes) return {};
    return {static_cast<uint16_t>(Le16(info, 9)), info[11], Le16(info, 12), Le16(info, 14)};
}

int HighestStage(const DpiScale& scale) {
    return scale.highest > 0 ? scale.highest : std::numeric_limits<uint16_t>::max();
}

int StageToDpi(const DpiScale& scale, int value) {
    const int v = std::clamp(value, 0, HighestStage(scale));
    const int k = StepOf(scale);
    if (WideSteps(scale) && v > kWideStepFrom) {
        // Example, wide-step sensor with step 50 and lowest 100: value 50 gives 48×50 + 2×200 +
        // 100 = 2900 DPI, and DpiToStage(2900) gives 48 + 400/200 = 50 back.
        return kWideStepFrom * k + (v - kWideStepFrom) * kWideStep + scale.lowest;
    }
    return v * k + scale.lowest;
}

int DpiToStage(const DpiScale& scale, int dpi) {
    const int above = std::max(dpi, scale.lowest) - scale.lowest;
    const int k = StepOf(scale);
    // Past the last step of k the sensor counts in wide steps; taking the
    // same corner as StageToDpi keeps every shown DPI on its own value.
    const int corner = kWideStepFrom * k;
    int value = 0;
    if (WideSteps(scale) && above > corner) {
        value = kWideStepFrom + (above - corner) / kWideStep;
    } else {
        // Division rounds down: with step 50 and lowest 100, a typed 275 DPI gives stage 3, which
        // shows as 250.
        value = above / k;
    }
    return std::clamp(value, 0, HighestStage(scale));
}

DpiStageRecord WithStageColour(DpiStageRecord stage, int red, int green, int blue) {
    stage.red = Channel(red);
    stage.green = Channel(green);
    stage.blue = Channel(blue);
    return stage;
}

uint32_t StageArgb(const DpiStageRecord& stage) {
    return 0xFF000000u | static_cast<uint32_t>(stage.red) << 16 |
           static_cast<uint32_t>(stage.green) << 8 | stage.blue;
}

DpiStageRecord WithStageArgb(DpiStageRecord stage, uint32_t argb) {
    return WithStageColour(stage, static_cast<int>(argb >> 16 & 0xFF),
                           static_cast<int>(argb >> 8 & 0xFF), static_cast<int>(argb & 0xFF));
}

}  // namespace halvorn::mouse
