#pragma once

// Values of the lighting panel: colour channels as the edits show them,
// colours as the controls hold them, and the audio light record as the
// device pages carry it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "profile/profile_records.h"

namespace halvorn::ui {
class CControlUI;
}

namespace halvorn::light {

// The index of a control name made of `prefix` and a decimal number
// ("color_option_3"), or -1.
int NameIndex(std::string_view name, std::string_view prefix);

// Enables or disables a control with everything inside it.
void EnableSubtree(ui::CControlUI& control, bool enabled);

// The channel value of an edit's text: its leading decimal number (after
// blanks), limited to 0..255; a text that starts with no number is 0.
uint8_t ParseChannel(std::string_view text);

// Controls show colours as 0xFFRRGGBB.
constexpr uint32_t Argb(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           blue;
}
constexpr uint8_t RedOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
constexpr uint8_t GreenOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
constexpr uint8_t BlueOf(uint32_t argb) { return static_cast<uint8_t>(argb); }

// The record rides in three 32-bit values, its bytes in order, byte 0 in the
// low byte of the first.

inline std::array<int, 3> PackAudioWords(const AudioLightRecord& record) {
    std::array<uint8_t, 12> bytes{};
    std::memcpy(bytes.data(), &record, sizeof(record));
    std::array<int, 3> words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v |= static_cast<uint32_t>(bytes[4 * i + k]) << (8 * k);
        words[i] = static_cast<int>(v);
    }
    return words;
}

inline AudioLightRecord UnpackAudioWords(const std::array<int, 3>& words) {
    std::array<uint8_t, 12> bytes{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto v = static_cast<uint32_t>(words[i]);
        for (std::size_t k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    AudioLightRecord record;
    std::memcpy(&record, bytes.data(), sizeof(record));
    return record;
}

}  // namespace halvorn::light
