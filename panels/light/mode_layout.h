#pragma once

// Which parameter groups of the lighting panel an effect uses: the effect's
// colour, brightness, speed and direction groups are enabled, disabled,
// shown or hidden as the effect of each device kind needs them. A pure table
// per device kind; the panel applies the result to its controls.
//
// Modes are positions in the device's effect list (the keyboard's effect
// codes are the same numbers).

#include <optional>
#include <string_view>

namespace halvorn::light {

// The groups' names in the skin.
namespace group {
inline constexpr std::string_view kEffect = "lighteffect_layout";
inline constexpr std::string_view kMultiColour = "deng_7color_check";
inline constexpr std::string_view kColourEdits = "deng_color_layout";
inline constexpr std::string_view kPalette = "colorpallet_layout";
inline constexpr std::string_view kBrightness = "deng_light_layout";
inline constexpr std::string_view kSpeed = "deng_speed_layout";
inline constexpr std::string_view kDirection = "deng_fx_layout";
inline constexpr std::string_view kCustomGroup = "lightcustom_layout";
inline constexpr std::string_view kZzcc = "light_combo_ZZCCmodeSelectLayout";
inline constexpr std::string_view kColour = "light_color_layout";
inline constexpr std::string_view kAudioMode = "light_combo_AudiomodeSelectLayout";
inline constexpr std::string_view kColourTabs = "light_color_tablayout";
inline constexpr std::string_view kSameMode = "deng_same_mode";
inline constexpr std::string_view kDirectionFirst = "deng_FXL_check";
inline constexpr std::string_view kDirectionSecond = "deng_FXR_check";
}  // namespace group

// The device kinds that have a table; any other kind leaves the panel alone.
namespace layout_kind {
inline constexpr int kKeyboard = 1;
inline constexpr int kMouse = 2;
inline constexpr int kMousePad = 3;
inline constexpr int kKindFour = 4;
inline constexpr int kKindFive = 5;
inline constexpr int kHeadset = 7;
}  // namespace layout_kind

// The language keys of the two direction options.
struct DirectionTexts {
    std::string_view first;   // deng_FXL_check
    std::string_view second;  // deng_FXR_check
    bool operator==(const DirectionTexts&) const = default;
};

// What changes; an empty member leaves its control as it is.
struct ModeLayout {
    std::optional<bool> effectEnabled;
    std::optional<bool> multiColourEnabled;
    std::optional<bool> colourEditsEnabled;
    std::optional<bool> paletteEnabled;
    std::optional<bool> brightnessEnabled;
    std::optional<bool> speedEnabled;
    std::optional<bool> speedVisible;
    std::optional<bool> directionEnabled;
    std::optional<bool> directionVisible;
    std::optional<bool> customGroupVisible;
    std::optional<bool> zzccVisible;
    std::optional<bool> colourEnabled;  // light_color_layout
    std::optional<bool> audioModeVisible;
    std::optional<int> colourTabPage;
    std::optional<bool> sameModeVisible;
    std::optional<DirectionTexts> directionTexts;

    bool operator==(const ModeLayout&) const = default;
};

// The layout of `mode` on a device of `kind`; `sameModeAllowed` (more than
// one device connected) lets the effects that can be synchronised show the
// same-mode button. Nothing at all for a kind without a table.
ModeLayout ModeLayoutFor(int kind, int mode, bool sameModeAllowed);

// Whether `mode` on `kind` offers the colour cycle (its option enabled);
// kinds without a table leave it to the record.
bool ColourCycleOffered(int kind, int mode);

// Same-mode synchronisation: the effects every kind has in common, as five
// categories (breathing, static, blinking, colour wheel, off: the styles of
// the synchronised effect). The category of `mode` on `kind`, or none when
// the effect has no counterpart on the other devices.
std::optional<int> SyncCategory(int kind, int mode);
// The mode of `kind` for `category`, or none for a kind without one.
std::optional<int> SyncMode(int kind, int category);

}  // namespace halvorn::light
