/*
 * Checks the light panel's layouts by calling ModeLayoutFor with a device kind, an effect mode and
 * a flag, then compares the groups it sets against six-letter strings built by Columns. Further
 * tests cover the keyboard's extra groups and direction labels, when the same-mode button shows,
 * and that unknown kinds give a default layout. They also cover the two-way mapping between modes
 * and sync categories, channel text parsing, and packing an audio light record into words.
 */
#include "panels/light/mode_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "panels/light/light_values.h"

namespace halvorn::light {
namespace {

// Short aliases keep the table rows on one line; the other kinds are spelled out through
// layout_kind.
constexpr int kKeyboard = layout_kind::kKeyboard;
constexpr int kMouse = layout_kind::kMouse;

// One row of a table as the six columns read: 'E' enabled, 'D' disabled,
// 'h' disabled and hidden (speed), 'v' shown, '-' left alone.
struct Row {
    int kind;
    int mode;
    const char* columns;  // multicolour, edits, palette, brightness, speed, direction
};

// Renders a layout as the six letters of a Row. A group the layout leaves unset prints '-', so a
// row can tell "left alone" apart from "disabled".
std::string Columns(const ModeLayout& m) {
    const auto en = [](const std::optional<bool>& e) { return !e ? '-' : *e ? 'E' : 'D'; };
    std::string out;
    out += en(m.multiColourEnabled);
    out += en(m.colourEditsEnabled);
    out += en(m.paletteEnabled);
    out += en(m.brightnessEnabled);
    // Compared with false so that an unset visibility falls through to the enabled state instead
    // of reading as hidden.
    out += m.speedVisible == false ? 'h' : en(m.speedEnabled);
    // Only an explicit true visibility prints 'v'; otherwise the column reports enablement, which
    // is why keyboard mode 1 reads 'v' while mode 6 reads 'D'.
    out += m.directionVisible == true ? 'v' : en(m.directionEnabled);
    return out;
}

// Every row passes true as the third argument. Keyboard modes outside its known set, such as 0,
// 33, 46 and -1, are expected to disable all six groups.
TEST(LightModeLayout, TablesGiveEachEffectItsGroups) {
    const Row rows[] = {
        // Keyboard: the reset leaves direction enabled and hidden.
        {kKeyboard, 1, "EEEEEv"},
        {kKeyboard, 3, "DDDEEv"},
        {kKeyboard, 5, "DEEEhD"},
        {kKeyboard, 6, "EEEEED"},
        {kKeyboard, 12, "DDDEED"},
        {kKeyboard, 21, "DEEEhD"},
        {kKeyboard, 28, "DDDDDD"},
        {kKeyboard, 29, "EEEEhE"},
        {kKeyboard, 30, "DDDEDD"},
        {kKeyboard, 41, "EEEEEE"},
        {kKeyboard, 45, "DDDEhD"},
        {kKeyboard, 0, "DDDDDD"},
        {kKeyboard, 33, "DDDDDD"},
        {kKeyboard, 46, "DDDDDD"},
        {kKeyboard, -1, "DDDDDD"},
        // Mouse: no reset of the groups but the direction's enabled state.
        {kMouse, 0, "EEEEEE"},
        {kMouse, 3, "DEEEDD"},
        {kMouse, 9, "DDDDDD"},
        {kMouse, 12, "DDDDDD"},
        // Mouse pad and headset share the mouse's first rows.
        {layout_kind::kMousePad, 3, "DEEEDD"},
        {layout_kind::kHeadset, 6, "DDDDDD"},
        // Kind 5 has no reset: the direction is left alone.
        {layout_kind::kKindFive, 1, "DEEED-"},
        {layout_kind::kKindFive, 4, "DDDEE-"},
        {layout_kind::kKindFive, 5, "DDDDDD"},
    };
    for (const Row& row : rows) {
        const ModeLayout m = ModeLayoutFor(row.kind, row.mode, true);
        EXPECT_EQ(Columns(m), row.columns) << "kind " << row.kind << " mode " << row.mode;
        // The effect group stays enabled for every row, including the all-disabled ones.
        EXPECT_EQ(m.effectEnabled, true);
    }
}

// With false as the third argument, this checks the groups only some keyboard modes add. Mode 21
// shows the custom group on colour page 0. Mode 29 switches to page 1 and shows the audio mode.
// Mode 45 shows zzccVisible and disables colour.
TEST(LightModeLayout, KeyboardExtrasAndTheirReset) {
    const ModeLayout custom = ModeLayoutFor(kKeyboard, 21, false);
    EXPECT_EQ(custom.customGroupVisible, true);
    EXPECT_EQ(custom.colourTabPage, 0);
    EXPECT_EQ(custom.audioModeVisible, false);

    const ModeLayout music = ModeLayoutFor(kKeyboard, 29, false);
    EXPECT_EQ(music.colourTabPage, 1);
    EXPECT_EQ(music.audioModeVisible, true);
    EXPECT_EQ(music.customGroupVisible, false);

    const ModeLayout theme = ModeLayoutFor(kKeyboard, 45, false);
    EXPECT_EQ(theme.zzccVisible, true);
    EXPECT_EQ(theme.colourEnabled, false);
    EXPECT_EQ(ModeLayoutFor(kKeyboard, 6, false).colourEnabled, true);

    // The direction labels depend on the mode: mode 3 gets the outside/inside pair, 24 the down/up
    // pair and 1 the right/left pair.
    EXPECT_EQ(
        ModeLayoutFor(kKeyboard, 3, false).directionTexts,
        (DirectionTexts{"light_set_outside_to_inside_text", "light_set_inside_to_outside_text"}));
    EXPECT_EQ(ModeLayoutFor(kKeyboard, 24, false).directionTexts,
              (DirectionTexts{"light_set_down_to_up_text", "light_set_up_to_down_text"}));
    EXPECT_EQ(ModeLayoutFor(kKeyboard, 1, false).directionTexts,
              (DirectionTexts{"light_set_right_to_left_text", "light_set_left_to_right_text"}));
}

// The first sweep passes false for every listed kind over modes -1 to 49 and never expects the
// button.
TEST(LightModeLayout, SameModeButtonOnlyForSynchronisableEffectsWithOthersConnected) {
    for (int kind : {kKeyboard, kMouse, layout_kind::kMousePad, layout_kind::kKindFour,
                     layout_kind::kHeadset, layout_kind::kKindFive}) {
        for (int mode = -1; mode < 50; ++mode) {
            EXPECT_NE(ModeLayoutFor(kind, mode, false).sameModeVisible, true)
                << "kind " << kind << " mode " << mode;
        }
    }
    // A keyboard never gets the button, even with true.
    for (int mode = 0; mode < 50; ++mode) {
        EXPECT_NE(ModeLayoutFor(kKeyboard, mode, true).sameModeVisible, true) << mode;
    }
    // Only some mouse and mouse-pad modes show it: mouse 2 and pad 8 do, mouse 0 and pad 9 do not.
    EXPECT_EQ(ModeLayoutFor(kMouse, 2, true).sameModeVisible, true);
    EXPECT_EQ(ModeLayoutFor(kMouse, 0, true).sameModeVisible, false);
    EXPECT_EQ(ModeLayoutFor(layout_kind::kMousePad, 8, true).sameModeVisible, true);
    EXPECT_EQ(ModeLayoutFor(layout_kind::kMousePad, 9, true).sameModeVisible, false);
}

// Kinds 0 and 6 are not known kinds, so the result must equal a default-constructed layout in
// every field.
TEST(LightModeLayout, UnknownKindChangesNothing) {
    EXPECT_EQ(ModeLayoutFor(0, 1, true), ModeLayout{});
    EXPECT_EQ(ModeLayoutFor(6, 1, true), ModeLayout{});
}

// SyncCategory gives a category from 0 to 4, or nothing for modes without a shared counterpart,
// such as keyboard 12, pad 9 or kind-five mode 2.
TEST(LightModeLayout, SyncCategoriesMapBetweenKinds) {
    struct Case {
        int kind;
        int mode;
        std::optional<int> category;
    };
    const Case cases[] = {
        {kKeyboard, 6, 0},
        {kKeyboard, 5, 1},
        {kKeyboard, 23, 2},
        {kKeyboard, 40, 3},
        {kKeyboard, 28, 4},
        {kKeyboard, 12, {}},
        {kMouse, 2, 0},
        {kMouse, 1, 3},
        {kMouse, 9, 4},
        {layout_kind::kHeadset, 8, 4},
        {layout_kind::kMousePad, 9, {}},
        {layout_kind::kKindFive, 2, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncCategory(c.kind, c.mode), c.category) << c.kind << "/" << c.mode;
    }
    // Every category leads back to the mode it came from.
    for (int kind : {kKeyboard, kMouse, layout_kind::kMousePad, layout_kind::kHeadset}) {
        // SyncMode picks a mode for each category, and SyncCategory of that mode must give the
        // same category back. Category 5 is past the range and has no mode.
        for (int category = 0; category < 5; ++category) {
            const auto mode = SyncMode(kind, category);
            ASSERT_TRUE(mode);
            EXPECT_EQ(SyncCategory(kind, *mode), category);
        }
        EXPECT_FALSE(SyncMode(kind, 5));
    }
}

TEST(LightValues, ChannelTextsAreLimitedToAByte) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"0", 0},
                          {"17", 17},
                          {"255", 255},
                          {"256", 255},
                          {"300", 255},
                          {"", 0},
                          {"-5", 0},
                          {"abc", 0},
                          {" 42", 42},
                          {"12ab", 12},
                          {"99999999999999999999", 255}};
    // ParseChannel reads the leading digits after spaces, so "12ab" gives 12. Empty, negative or
    // non-numeric text gives 0, and large or overflowing numbers are capped at 255.
    for (const Case& c : cases) EXPECT_EQ(ParseChannel(c.text), c.value) << '"' << c.text << '"';
}

TEST(LightValues, AudioRecordSurvivesItsWords) {
    const AudioLightRecord record{3, 10, 20, 30, 40, 50, 60, 1, 1};
    const auto words = PackAudioWords(record);
    EXPECT_EQ(words[0] & 0xFF, 3);  // the style in the low byte of the first word
    EXPECT_EQ(words[2], 1);
    // Packing and unpacking the nine fields must give back an equal record.
    EXPECT_EQ(UnpackAudioWords(words), record);
}

}  // namespace
}  // namespace halvorn::light
