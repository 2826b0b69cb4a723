/*
 * The names by which the lighting panel finds its controls in the skin: the effect, key group and
 * ZZCC combos, the brightness and speed sliders, the R/G/B edits, palette, preview and swatches,
 * the key buttons, and a second set of the same kinds for the music lighting. Swatches and key
 * buttons are matched by a prefix followed by a decimal number, which NameIndex splits off.
 */
#pragma once

// The names of the lighting panel's controls in the skin (the parameter
// groups are in mode_layout.h).

#include <array>
#include <string_view>

namespace halvorn::light::control {

inline constexpr std::string_view kModeCombo = "light_combo_modeSelect";
inline constexpr std::string_view kCustomGroupCombo = "light_combo_custommodeSelect";
inline constexpr std::string_view kZzccCombo = "light_combo_ZZCCmodeSelect";
inline constexpr std::string_view kBrightnessSlider = "deng_light_slider";
inline constexpr std::string_view kSpeedSlider = "deng_speed_slider";
// Indexed by channel: 0 red, 1 green, 2 blue, the order SetColourText and GetColourText use.
inline constexpr std::array<std::string_view, 3> kColourEdits{"deng_edit_R", "deng_edit_G",
                                                              "deng_edit_B"};
inline constexpr std::string_view kPalette = "deng_Color_Pallet";
inline constexpr std::string_view kPreview = "deng_colordp_btn";
// The same name as group::kMultiColour in mode_layout.h, so the layout table and the panel work on
// one control.
inline constexpr std::string_view kMultiColourCheck = "deng_7color_check";
inline constexpr std::string_view kColourSwatchPrefix = "color_option_";
// The same name as group::kSameMode, so the layout table's show/hide reaches this button.
inline constexpr std::string_view kSameModeButton = "deng_same_mode";
inline constexpr std::string_view kAllKeysOnButton = "custom_bright_color_btn";
inline constexpr std::string_view kAllKeysOffButton = "custom_off_color_btn";
inline constexpr std::string_view kKeyButtonPrefix = "key_";

inline constexpr std::string_view kAudioModeCombo = "light_combo_audiomodeSelect";
inline constexpr std::string_view kAudioMultiColourCheck = "deng_7audiocolor_check";
// The background and foreground options choose which colour of the audio record the audio colour
// controls edit (colorTypeFlags 0 background, 1 foreground).
inline constexpr std::string_view kAudioBackOption = "audio_BkColor_check";
inline constexpr std::string_view kAudioForeOption = "audio_FgColor_check";
inline constexpr std::string_view kAudioPalette = "deng_audioColor_Pallet";
inline constexpr std::string_view kAudioPreview = "deng_audiocolordp_btn";
inline constexpr std::array<std::string_view, 3> kAudioEdits{"deng_audioedit_R", "deng_audioedit_G",
                                                             "deng_audioedit_B"};
inline constexpr std::string_view kAudioColourLayout = "light_audiocolor_layout";
inline constexpr std::string_view kAudioPaletteLayout = "audiocolorpallet_layout";
inline constexpr std::string_view kAudioSwatchPrefix = "audiocolor_option_";
inline constexpr std::string_view kClearBackButton = "Close_bkColor_btn";

// The music style whose colours come from the music itself.
inline constexpr int kAudioModeOwnColours = 3;

}  // namespace halvorn::light::control
