/*
 * Turns a device kind and effect mode into a ModeLayout. Each kind has a switch that maps a mode
 * to a Row: for six parameter groups, a code saying whether to enable, disable, show or hide them,
 * plus flag extras for the other controls. ModeLayoutFor starts from a per-kind reset, then
 * ApplyRow writes each code into the optional fields; kKeep and the unused half of a code leave a
 * field as the reset left it, so the panel leaves that control alone. A separate table gives each
 * kind's five same-mode modes, searched one way by SyncCategory and the other by SyncMode.
 */
#include "panels/light/mode_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace halvorn::light {

namespace {

// What a row does to one group.
enum class G : uint8_t {
    // Touches neither enabled nor visible: a field keeps its reset value, or stays empty.
    kKeep,
    kE,   // enabled
    kD,   // disabled
    kDh,  // disabled and hidden
    kEv,  // enabled and shown
    kV,   // shown
    kH,   // hidden
};

// Extras of a row besides the six columns.
enum Extra : unsigned {
    kNone = 0,
    kColourOff = 1,       // light_color_layout disabled
    kCustomShown = 2,     // lightcustom_layout shown
    kZzccShown = 4,       // the ZZCC combo shown
    kAudioPage = 8,       // the audio mode combo shown, colour tab page 1
    kSameMode = 16,       // the same-mode button, when allowed
    kTextsInward = 32,    // direction texts outside-in / inside-out
    kTextsVertical = 64,  // direction texts down-up / up-down
};

// Only speed and direction use the shown/hidden half of a code; the other four columns only set
// enabled.
struct Row {
    G multiColour;
    G colourEdits;
    G palette;
    G brightness;
    G speed;
    G direction;
    unsigned extras = kNone;
};

constexpr G E = G::kE;
constexpr G D = G::kD;
constexpr G Dh = G::kDh;
constexpr G Ev = G::kEv;
constexpr G V = G::kV;
constexpr G H = G::kH;
constexpr G K = G::kKeep;

// For unused modes and the off effects: every group disabled, none hidden.
constexpr Row kAllOff{D, D, D, D, D, D};

constexpr DirectionTexts kHorizontalTexts{"light_set_right_to_left_text",
                                          "light_set_left_to_right_text"};
constexpr DirectionTexts kInwardTexts{"light_set_outside_to_inside_text",
                                      "light_set_inside_to_outside_text"};
constexpr DirectionTexts kVerticalTexts{"light_set_down_to_up_text", "light_set_up_to_down_text"};

Row KeyboardRow(int mode) {
    switch (mode) {
        case 1:
        case 2:
        case 4:
            return {E, E, E, E, E, V};
        case 3:
            // Example: mode 3 enables and shows the direction group, disables the colour layout
            // and makes the direction texts read outside-in and inside-out.
            return {D, D, D, E, E, Ev, kColourOff | kTextsInward};
        case 5:
        case 7:
            // Speed is disabled and also hidden for these effects.
            return {D, E, E, E, Dh, D};
        case 6:
        case 23:
        case 8:
        case 9:
        case 10:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 20:
        case 22:
            return {E, E, E, E, E, D};
        case 11:
        case 12:
        case 42:
            return {D, D, D, E, E, D, kColourOff};
        case 19:
            return {E, E, E, E, E, V, kTextsVertical};
        case 21:
            return {D, E, E, E, Dh, D, kCustomShown};
        case 24:
            return {E, E, E, E, E, H, kTextsVertical};
        case 26:
        case 27:
            return {D, D, D, E, E, D};
        case 28:
            return kAllOff;
        case 29:
            // Shows the audio mode combo and turns the colour tabs to page 1; direction K keeps
            // KeyboardReset's enabled-but-hidden state.
            return {E, E, E, E, Dh, K, kAudioPage};
        case 30:
            return {D, D, D, E, D, D, kColourOff};
        case 40:
            return {D, D, D, E, E, D, kColourOff};
        case 41:
        case 43:
            return {E, E, E, E, E, K};
        case 45:
            return {D, D, D, E, Dh, D, kZzccShown | kColourOff};
        default:  // 0, 25, 31 to 39, 44, 46 and above: unused effects
            return kAllOff;
    }
}

// The mouse's table; the mouse pad and the headset share its first rows.
Row MouseRow(int mode) {
    switch (mode) {
        case 0:
        case 5:
            return {E, E, E, E, E, K};
        case 1:
            return {D, D, D, E, E, D, kSameMode};
        case 2:
        case 4:
        case 6:
            return {E, E, E, E, E, D, kSameMode};
        case 3:
            return {D, E, E, E, D, D, kSameMode};
        case 7:
        case 8:
            return {D, D, D, E, E, D};
        case 9:
            return {D, D, D, D, D, D, kSameMode};
        default:
            return kAllOff;
    }
}

Row PadRow(int mode) {
    // Modes 0 to 4 reuse the mouse rows, kSameMode flags included, but the pad's off mode is 8
    // where the mouse's is 9.
    if (mode >= 0 && mode <= 4) return MouseRow(mode);
    if (mode == 8) return {D, D, D, D, D, D, kSameMode};
    return kAllOff;
}

// Kind five gets no reset in ModeLayoutFor, so a K direction here leaves both direction fields
// empty.
Row KindFiveRow(int mode) {
    switch (mode) {
        case 0:
        case 2:
        case 3:
            return {E, E, E, E, E, K};
        case 1:
            return {D, E, E, E, D, K};
        case 4:
            return {D, D, D, E, E, K};
        default:
            return kAllOff;
    }
}

// Only the enabled half of a code; kV and kH leave it as it was.
void SetEnabled(std::optional<bool>& enabled, G g) {
    if (g == G::kE || g == G::kEv) enabled = true;
    if (g == G::kD || g == G::kDh) enabled = false;
}

void SetVisible(std::optional<bool>& visible, G g) {
    if (g == G::kV || g == G::kEv) visible = true;
    if (g == G::kH || g == G::kDh) visible = false;
}

void ApplyRow(ModeLayout& out, const Row& row, bool sameModeAllowed) {
    // Set for every mode of a kind with a table, even one mapped to kAllOff; only the parameter
    // groups follow the row.
    out.effectEnabled = true;
    SetEnabled(out.multiColourEnabled, row.multiColour);
    SetEnabled(out.colourEditsEnabled, row.colourEdits);
    SetEnabled(out.paletteEnabled, row.palette);
    SetEnabled(out.brightnessEnabled, row.brightness);
    SetEnabled(out.speedEnabled, row.speed);
    SetVisible(out.speedVisible, row.speed);
    SetEnabled(out.directionEnabled, row.direction);
    SetVisible(out.directionVisible, row.direction);
    if (row.extras & kColourOff) out.colourEnabled = false;
    if (row.extras & kCustomShown) out.customGroupVisible = true;
    if (row.extras & kZzccShown) out.zzccVisible = true;
    if (row.extras & kAudioPage) {
        out.audioModeVisible = true;
        out.colourTabPage = 1;
    }
    if (row.extras & kTextsInward) out.directionTexts = kInwardTexts;
    if (row.extras & kTextsVertical) out.directionTexts = kVerticalTexts;
    // Each reset sets this to false, so it ends true only for a row with kSameMode while
    // sameModeAllowed holds; no keyboard row has the flag, and kind five leaves the field empty.
    if ((row.extras & kSameMode) && sameModeAllowed) out.sameModeVisible = true;
}

// Keyboard defaults before the row is applied: the extra controls hidden, the colour layout
// enabled, direction enabled but hidden with horizontal texts, colour tab page 0, so each row
// states only what differs.
ModeLayout KeyboardReset() {
    ModeLayout out;
    out.customGroupVisible = false;
    out.sameModeVisible = false;
    out.directionEnabled = true;
    out.directionVisible = false;
    out.speedVisible = true;
    out.zzccVisible = false;
    out.colourEnabled = true;
    out.directionTexts = kHorizontalTexts;
    out.audioModeVisible = false;
    out.colourTabPage = 0;
    return out;
}

// Mouse-like kinds reset only the same-mode button and direction enabling; every other field stays
// empty unless the row sets it.
ModeLayout MouseReset() {
    ModeLayout out;
    out.sameModeVisible = false;
    out.directionEnabled = true;
    return out;
}

// The modes of the five sync categories per kind.
constexpr std::array<int, 5> kKeyboardSyncModes{6, 5, 23, 40, 28};
// The position is the category: keyboard mode 23 is category 2 (blinking), and SyncMode for the
// mouse with category 2 gives mode 4.
constexpr std::array<int, 5> kMouseSyncModes{2, 3, 4, 1, 9};
constexpr std::array<int, 5> kPadSyncModes{2, 3, 4, 1, 8};

const std::array<int, 5>* SyncModes(int kind) {
    switch (kind) {
        case layout_kind::kKeyboard:
            return &kKeyboardSyncModes;
        case layout_kind::kMouse:
            return &kMouseSyncModes;
        case layout_kind::kMousePad:
        // The headset shares the pad's modes; kinds four and five fall to null, so SyncCategory
        // and SyncMode give none for them.
        case layout_kind::kHeadset:
            return &kPadSyncModes;
        default:
            return nullptr;
    }
}

}  // namespace

bool ColourCycleOffered(int kind, int mode) {
    // Asked with the same-mode flag off, since only the multicolour field is read; keyboard mode 3
    // gives false, and a kind without a table leaves the field empty and gets true.
    return ModeLayoutFor(kind, mode, false).multiColourEnabled.value_or(true);
}

std::optional<int> SyncCategory(int kind, int mode) {
    const std::array<int, 5>* modes = SyncModes(kind);
    if (modes == nullptr) return std::nullopt;
    // Linear search; the first position holding the mode is its category.
    for (std::size_t i = 0; i < modes->size(); ++i) {
        if ((*modes)[i] == mode) return static_cast<int>(i);
    }
    return std::nullopt;
}

std::optional<int> SyncMode(int kind, int category) {
    const std::array<int, 5>* modes = SyncModes(kind);
    // A category outside 0..4 gives none rather than reading past the table.
    if (modes == nullptr || category < 0 || category >= static_cast<int>(modes->size())) {
        return std::nullopt;
    }
    return (*modes)[static_cast<std::size_t>(category)];
}

ModeLayout ModeLayoutFor(int kind, int mode, bool sameModeAllowed) {
    ModeLayout out;
    // Mouse pad, kind four and headset share PadRow; any kind outside the switch returns an
    // all-empty layout that changes nothing.
    switch (kind) {
        case layout_kind::kKeyboard:
            out = KeyboardReset();
            ApplyRow(out, KeyboardRow(mode), sameModeAllowed);
            break;
        case layout_kind::kMouse:
            out = MouseReset();
            ApplyRow(out, MouseRow(mode), sameModeAllowed);
            break;
        case layout_kind::kMousePad:
        case layout_kind::kKindFour:
        case layout_kind::kHeadset:
            out = MouseReset();
            ApplyRow(out, PadRow(mode), sameModeAllowed);
            break;
        case layout_kind::kKindFive:
            ApplyRow(out, KindFiveRow(mode), sameModeAllowed);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace halvorn::light
