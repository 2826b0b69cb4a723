#pragma once

// The mouse's DPI stages as pure functions: the conversion between a stage
// value (sensor steps, what the mouse stores) and the DPI the user reads
// and types, from the figures of the mouse's information block, and the
// stage colour.

#include <cstdint>
#include <span>

#include "profile/profile_records.h"

namespace halvorn::mouse {

// This sensor counts in steps of 200 DPI above stage value 48.
inline constexpr uint16_t kWideStepSensor = 0x3325;
inline constexpr int kWideStepFrom = 48;
inline constexpr int kWideStep = 200;

struct DpiScale {
    uint16_t sensor = 0;  // information bytes 9-10
    int step = 0;         // byte 11: DPI per stage value
    int highest = 0;      // bytes 12-13: the highest stage value
    int lowest = 0;       // bytes 14-15: the DPI of stage value 0
};

// The scale of an information block (at least 16 bytes, else all zero).
DpiScale DpiScaleOfInfo(std::span<const uint8_t> info);

// The DPI shown for stage value `value` (taken into 0 .. highest). A step of
// 0 (no information read yet) counts as 1.
int StageToDpi(const DpiScale& scale, int value);

// The stage value for a typed DPI: the highest value whose DPI does not
// exceed `dpi` (below the lowest DPI: 0), at most the highest value. The
// exact inverse of StageToDpi for every value 0 .. highest.
int DpiToStage(const DpiScale& scale, int dpi);

// The highest value a stage may take; without information (0) the record's
// whole range, so that nothing a profile holds is cut.
int HighestStage(const DpiScale& scale);

// `stage` with its colour set; each channel is taken into 0..255.
DpiStageRecord WithStageColour(DpiStageRecord stage, int red, int green, int blue);

// The stage colour as an opaque ARGB value, and back.
uint32_t StageArgb(const DpiStageRecord& stage);
DpiStageRecord WithStageArgb(DpiStageRecord stage, uint32_t argb);

}  // namespace halvorn::mouse
