#pragma once

// The headset's audio values as the library passes them: the equaliser
// presets, levels as scalars and text, the feature text, and the choice of
// endpoints. Pure functions.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio/conf_lib_abi.h"
#include "profile/profile_records.h"

namespace halvorn::headset_audio {

inline constexpr int kBandCount = 10;
inline constexpr int kPresetCount = 12;
inline constexpr int kMaxCustomEqs = 20;
inline constexpr int kMagicTypes = 4;

using Bands = EqBands;

// Bands 1..10 of preset 1..12; none for any other type.
std::optional<Bands> PresetBands(int eqType);

// A level 0..100 as the library's scalar 0.0..1.0.
float LevelToScalar(int level);
// The library's scalar text as a level 0..100, rounded to the nearest (a
// scalar stored as 0.529999 is 53, not 52); none for text that is no number.
std::optional<int> LevelFromText(std::wstring_view text);
// A decimal integer text; none for anything else.
std::optional<int32_t> IntFromText(std::wstring_view text);
// The feature text's pieces 0, 4 and 6; none with fewer than seven pieces.
std::optional<std::array<int32_t, 3>> FeaturesFromText(std::wstring_view text);

// The playback endpoint among `devices` (their index order): the first
// present one of type 1, else of 12, 7 and 4 in turn; none without one.
std::optional<std::size_t> ChoosePlayback(std::span<const AudioConfDevice> devices);
// The first capture endpoint of type 2 (present or not).
std::optional<std::size_t> ChooseCapture(std::span<const AudioConfDevice> devices);

}  // namespace halvorn::headset_audio
