/*
 * Checks the X-to-Windows key translation in three parts. TranslateXKeycode maps a single X
 * keycode to KeyCodes. KeyEventTranslator keeps state and also picks the message and flags from
 * the keys held. TranslateXButton maps mouse buttons. The table tests walk every keycode below
 * kXKeycodeCount, so they check the whole map rather than a sample. Each sequence case builds a
 * fresh translator, because held keys carry over from one Translate call to the next.
 */
#include "platform/input/key_translation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "models/keys/assignable_keys.h"

namespace halvorn::input {
namespace {

// One expected translation: the X keycode pressed and the KeyCodes that TranslateXKeycode must
// return for it. The name only labels failures through SCOPED_TRACE.
struct KeyCase {
    const char* name;
    unsigned xKeycode;
    KeyCodes codes;
};

// X keycodes of the evdev keymap every X server on Linux uses.
const KeyCase kKeyCases[] = {
    {"A", 38, {0x41, 0x1E, false}},
    {"Z", 52, {0x5A, 0x2C, false}},
    {"1", 10, {0x31, 0x02, false}},
    {"0", 19, {0x30, 0x0B, false}},
    {"F1", 67, {0x70, 0x3B, false}},
    {"F10", 76, {0x79, 0x44, false}},
    {"F11", 95, {0x7A, 0x57, false}},
    {"F12", 96, {0x7B, 0x58, false}},
    {"Up", 111, {0x26, 0x48, true}},
    {"Down", 116, {0x28, 0x50, true}},
    {"Left", 113, {0x25, 0x4B, true}},
    {"Right", 114, {0x27, 0x4D, true}},
    {"Insert", 118, {0x2D, 0x52, true}},
    {"Delete", 119, {0x2E, 0x53, true}},
    {"Home", 110, {0x24, 0x47, true}},
    {"End", 115, {0x23, 0x4F, true}},
    {"Page Up", 112, {0x21, 0x49, true}},
    {"Page Down", 117, {0x22, 0x51, true}},
    {"Left Ctrl", 37, {0xA2, 0x1D, false}},
    {"Right Ctrl", 105, {0xA3, 0x1D, true}},
    {"Left Alt", 64, {0xA4, 0x38, false}},
    {"Right Alt", 108, {0xA5, 0x38, true}},
    {"Left Shift", 50, {0xA0, 0x2A, false}},
    {"Right Shift", 62, {0xA1, 0x36, true}},  // as Windows' hook reports it
    {"Enter", 36, {0x0D, 0x1C, false}},
    {"Num Enter", 104, {0x0D, 0x1C, true}},
    {"Slash", 61, {0xBF, 0x35, false}},
    {"Num /", 106, {0x6F, 0x35, true}},
    {"Num *", 63, {0x6A, 0x37, false}},
    {"Print Screen", 107, {0x2C, 0x37, true}},
    {"Left Win", 133, {0x5B, 0x5B, true}},
    {"Right Win", 134, {0x5C, 0x5C, true}},
    {"Menu", 135, {0x5D, 0x5D, true}},
    {"Caps Lock", 66, {0x14, 0x3A, false}},
    {"Num Lock", 77, {0x90, 0x45, true}},
    {"Pause", 127, {0x13, 0x45, false}},
    {"Scroll Lock", 78, {0x91, 0x46, false}},
    {"Num 7", 79, {0x67, 0x47, false}},
    {"Num .", 91, {0x6E, 0x53, false}},
};

TEST(KeyTranslation, TranslatesKeysByPosition) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const std::optional<KeyCodes> codes = TranslateXKeycode(c.xKeycode);
        // ASSERT ends the test at the first key with no translation, so *codes below is never read
        // from an empty optional.
        ASSERT_TRUE(codes.has_value());
        EXPECT_EQ(*codes, c.codes);
    }
}

TEST(KeyTranslation, KeysWithoutScanCodeHaveNone) {
    // Keycodes with no scan code, and ones past the map, must give nullopt rather than a
    // default-filled KeyCodes. The keycode is streamed into the failure message.
    for (unsigned keycode : {0u, 7u, 8u, 255u, 256u, 100000u}) {
        EXPECT_FALSE(TranslateXKeycode(keycode).has_value()) << keycode;
    }
}

// The key assignment panel finds a captured key by scan code and extended
// flag in its own table: every key there must come out of exactly one X key,
// with the table's virtual key where it names one.
TEST(KeyTranslation, EveryAssignableKeyIsReachedByOneXKey) {
    // The key is the (scan code, extended flag) pair the panel looks keys up by. The values are
    // the X keycodes that produce it, pushed in ascending order, so front() is the lowest. Rows
    // such as Enter and Num Enter differ only by the flag, so they land in separate entries.
    std::map<std::pair<uint8_t, bool>, std::vector<unsigned>> byScanCode;
    for (unsigned keycode = 0; keycode < kXKeycodeCount; ++keycode) {
        if (const auto codes = TranslateXKeycode(keycode)) {
            byScanCode[{codes->scanCode, codes->extended}].push_back(keycode);
        }
    }
    // EXPECT rather than ASSERT, so every colliding pair is reported and the table walk below
    // still runs.
    for (const auto& [scan, keycodes] : byScanCode) {
        EXPECT_EQ(keycodes.size(), 1u) << "scan code " << int(scan.first) << " ext " << scan.second
                                       << " comes from several keys";
    }
    for (int row = 0; row < kScanCodeRows; ++row) {
        const ScanCodeEntry& entry = ScanCodeTable()[static_cast<std::size_t>(row)];
        if (entry.scanCode == 0) continue;  // the ISO key by Enter has none of its own
        SCOPED_TRACE(AssignableKeyName(row));
        // The table's extended field counts as set when it is nonzero.
        const auto found = byScanCode.find({entry.scanCode, entry.extended != 0});
        ASSERT_NE(found, byScanCode.end());
        // Rows holding 0xFF are checked only for being reachable; other rows must also give the
        // table's virtual key. If the uniqueness check above failed, front() picks the lowest of
        // the colliding keycodes.
        if (entry.virtualKey != 0xFF) {
            EXPECT_EQ(TranslateXKeycode(found->second.front())->virtualKey, entry.virtualKey);
        }
    }
}

TEST(KeyTranslation, OnlyTheThreeLockKeysPassThrough) {
    std::set<unsigned> passed;
    for (unsigned keycode = 0; keycode < kXKeycodeCount; ++keycode) {
        const auto codes = TranslateXKeycode(keycode);
        // IsPassedThroughKey is asked per virtual key, but the result is collected per X keycode.
        // A second X key that yields a lock key's virtual key would therefore also appear and fail
        // the exact-set comparison.
        if (codes && IsPassedThroughKey(codes->virtualKey)) passed.insert(keycode);
    }
    EXPECT_EQ(passed, (std::set<unsigned>{66, 77, 78}));  // Caps, Num, Scroll Lock
}

// One Translate call and what it must yield: the message, and the record's flags for that press or
// release.
struct Step {
    unsigned xKeycode;
    bool press;
    uint32_t message;
    uint32_t flags;
};

// X keycodes in the same numbering as kKeyCases, where they appear there.
constexpr unsigned kA = 38, kLeftAlt = 64, kRightAlt = 108, kLeftCtrl = 37, kF4 = 70, kF10 = 76,
                   kDelete = 119, kRight = 114;

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(KeyTranslation, MessagesAndFlagsFollowTheHeldKeys) {
    // Each case starts with nothing held. In the Alt case the Alt release is itself a plain
    // key-up, and the final A press with flags 0 shows the release cleared Alt. With Ctrl held,
    // Right Alt and Delete get plain messages but still carry the Alt flag. F10 alone is a system
    // key with no Alt flag at all.
    const SequenceCase cases[] = {
        {"plain key", {{kA, true, kKeyDown, 0}, {kA, false, kKeyUp, kKeyUpFlag}}},
        {"extended key",
         {{kRight, true, kKeyDown, kExtendedKeyFlag},
          {kRight, false, kKeyUp, kExtendedKeyFlag | kKeyUpFlag}}},
        {"Alt+F4 are system keys, the Alt release is not",
         {{kLeftAlt, true, kSysKeyDown, kAltDownFlag},
          {kF4, true, kSysKeyDown, kAltDownFlag},
          {kF4, false, kSysKeyUp, kAltDownFlag | kKeyUpFlag},
          {kLeftAlt, false, kKeyUp, kKeyUpFlag},
          {kA, true, kKeyDown, 0}}},
        {"Ctrl takes the system away, the Alt flag stays",
         {{kLeftCtrl, true, kKeyDown, 0},
          {kRightAlt, true, kKeyDown, kExtendedKeyFlag | kAltDownFlag},
          {kDelete, true, kKeyDown, kExtendedKeyFlag | kAltDownFlag}}},
        {"F10 alone is a system key",
         {{kF10, true, kSysKeyDown, 0}, {kF10, false, kSysKeyUp, kKeyUpFlag}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyEventTranslator translator;
        // time is pre-incremented, so the steps get 1001, 1002 and so on. Each record's time must
        // equal the value passed in, and its scan code must equal the one TranslateXKeycode gives
        // the same key.
        uint32_t time = 1000;
        for (const Step& step : c.steps) {
            const std::optional<KeyEvent> event =
                translator.Translate(step.xKeycode, step.press, ++time);
            // ASSERT, because event is dereferenced on the following lines.
            ASSERT_TRUE(event.has_value());
            EXPECT_EQ(event->message, step.message) << "key " << step.xKeycode;
            EXPECT_EQ(event->record.flags, step.flags) << "key " << step.xKeycode;
            EXPECT_EQ(event->record.time, time);
            EXPECT_EQ(event->record.scanCode, TranslateXKeycode(step.xKeycode)->scanCode);
        }
    }
}

TEST(KeyTranslation, AKeyHeldBeforeTheCaptureCounts) {
    KeyEventTranslator translator;
    // SetHeld takes a bitset indexed by X keycode for keys already down when capture starts. Here
    // Left Alt is down, so the first A press is already a system key.
    std::bitset<kXKeycodeCount> held;
    held[kLeftAlt] = true;
    translator.SetHeld(held);
    EXPECT_EQ(translator.Translate(kA, true, 1)->message, kSysKeyDown);
    EXPECT_FALSE(translator.Translate(300, true, 2).has_value());  // no such key
    // The release result is ignored; the call only clears Alt from the held set, after which A is
    // a plain key-down again.
    translator.Translate(kLeftAlt, false, 3);
    EXPECT_EQ(translator.Translate(kA, true, 4)->message, kKeyDown);
}

TEST(KeyTranslation, AReleaseOfAKeyNotHeldIsDropped) {
    KeyEventTranslator translator;
    // Held state belongs to each translator. A press makes the following release valid, and the
    // release removes the key, so a second release yields nothing. A key never pressed has no
    // release to report. The final press shows that dropped releases leave the translator usable.
    ASSERT_TRUE(translator.Translate(kLeftCtrl, true, 1).has_value());
    EXPECT_EQ(translator.Translate(kLeftCtrl, false, 2)->message, kKeyUp);
    EXPECT_FALSE(translator.Translate(kLeftCtrl, false, 3).has_value());  // repeated release
    EXPECT_FALSE(translator.Translate(kA, false, 4).has_value());         // never pressed
    EXPECT_EQ(translator.Translate(kA, true, 5)->message, kKeyDown);
}

TEST(KeyTranslation, TranslatesButtons) {
    struct ButtonCase {
        unsigned button;
        bool press;
        std::optional<ButtonEvent> event;
    };
    // Buttons 1 to 3 map to left, middle and right. Buttons 8 and 9 map to the X button messages,
    // with 1 or 2 shifted up 16 bits in the event's second value. Buttons 4 and 7, like 0 and 10,
    // give no event.
    const ButtonCase cases[] = {
        {1, true, ButtonEvent{kLeftButtonDown, 0}},
        {1, false, ButtonEvent{kLeftButtonUp, 0}},
        {2, true, ButtonEvent{kMiddleButtonDown, 0}},
        {3, false, ButtonEvent{kRightButtonUp, 0}},
        {8, true, ButtonEvent{kXButtonDown, 1u << 16}},  // back
        {9, false, ButtonEvent{kXButtonUp, 2u << 16}},   // forward
        {4, true, std::nullopt},                         // wheel
        {7, true, std::nullopt},
        {0, true, std::nullopt},
        {10, true, std::nullopt},
    };
    for (const ButtonCase& c : cases) {
        EXPECT_EQ(TranslateXButton(c.button, c.press), c.event) << "button " << c.button;
    }
}

}  // namespace
}  // namespace halvorn::input
