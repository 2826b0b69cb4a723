// The keyboard page's writes against the virtual keyboard: key table with
// macro slots, macro block, the capacity check and the custom-key mask.

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <utility>
#include <vector>

#include "models/keyboard_device.h"
#include "platform/fs/json_file.h"
#include "tests/support/keyboard_page.h"

namespace halvorn {
namespace {

using testing::CommandRuns;
using testing::KeyboardPageTest;
using testing::RequestsOf;

// A key code whose second byte carries the macro number; the apply renumbers it to the macro's
// slot on the keyboard.
constexpr KeyCode Macro(uint8_t type, int number) {
    return {type, static_cast<uint8_t>(number), 0};
}

// Alternating down and up events, starting with down, on key codes 4, 5, 6 and so on, each with 10
// as its last value.
std::vector<MacroEvent> Events(int count) {
    std::vector<MacroEvent> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(
            {i % 2 == 0 ? MacroAction::kDown : MacroAction::kUp, kMacroKey, 4 + i, 10});
    }
    return events;
}

class KeyboardTransfersTest : public KeyboardPageTest {
protected:
    // Options are forwarded to the base fixture so SmallMacroMemoryTest can shrink the keyboard's
    // macro memory.
    explicit KeyboardTransfersTest(vdev::KeyboardOptions options = {})
        : KeyboardPageTest(options) {}

    // Maps the key index to its table position q, then reads three bytes at 3q; a key at position
    // 22 reads bytes 66 to 68.
    KeyCode TableAt(int key) const {
        const int q = device->KeyPositions()[key];
        const auto table = kb.Firmware([](auto& fw) { return fw.KeyTable(); });
        return {table.at(3 * q), table.at(3 * q + 1), table.at(3 * q + 2)};
    }
    std::vector<uint8_t> MacroMemory(std::size_t bytes) const {
        const auto memory = kb.Firmware([](auto& fw) { return fw.MacroMemory(); });
        return {memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(bytes)};
    }
    bool MacroBlockValid() const {
        return kb.Firmware([](auto& fw) { return fw.MacroBlockValid(); });
    }
    // Clears the messages before each apply, then records every id and argument the apply reports,
    // and returns its result code.
    int Apply() {
        messages.clear();
        return device->ApplyProfileToDevice(
            [this](const std::string& id, int argument) { messages.emplace_back(id, argument); });
    }

    std::vector<std::pair<std::string, int>> messages;
};

struct UnknownMacroCase {
    const char* name;
    // Both cases name a macro that does not exist: number 0 with no list, or number 5 when only 0
    // to 4 exist.
    int macros;  // in "macro.config"; 0: no file at all
    int number;  // the key's macro number
};

TEST_F(KeyboardTransfersTest, AMacroKeyBeyondTheMacroListGetsItsDefaultCode) {
    Connect();
    const KeyCode original = device->KeyList().at(22).defaultAssignment;
    for (const auto& c : {UnknownMacroCase{"no list", 0, 0}, UnknownMacroCase{"5 of 5", 5, 5}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<MacroEvent>> macros(static_cast<std::size_t>(c.macros), Events(1));
        WriteMacros(macros);
        Assign({{22, Macro(0x70, c.number)}});
        kb.device->ClearRequests();

        // An unknown macro is not an error: no result code and no message.
        EXPECT_EQ(Apply(), 0);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(TableAt(22), original);
        // No macro-bracket request is sent, since no macro is used.
        EXPECT_TRUE(RequestsOf(kb.ProtocolRequests(), 0x15).empty());
        // The profile no longer names the missing macro.
        const Json::Value saved = ReadJsonValue(device->ProfilePath());
        // The saved assignment is replaced by the default's packed value, not kept as the missing
        // macro.
        EXPECT_EQ(saved["Device"][0]["KeyList"][22]["Assignment"].asUInt(), original.Packed());
        EXPECT_EQ(ConfigDepth(), 0);
    }
}

TEST_F(KeyboardTransfersTest, MacrosTakeTheKeyboardsSlotsInKeyOrder) {
    Connect();
    // Macro i has i + 1 events.
    std::vector<std::vector<MacroEvent>> macros;
    for (int i = 0; i < 6; ++i) macros.push_back(Events(i + 1));
    WriteMacros(macros);
    // Macro 5 is used twice (keys 22 and 43), with a different type on key 22, and macro 2 once.
    Assign({{22, Macro(0x71, 5)}, {30, Macro(0x70, 2)}, {43, Macro(0x70, 5)}});
    kb.device->ClearRequests();

    EXPECT_EQ(Apply(), 0);
    // Used macros in key order with duplicates dropped: 5 from key 22, 2 from key 30; key 43's 5
    // is not added again.
    EXPECT_EQ(device->CollectUsedMacros(), (std::vector<int>{5, 2}));
    // Macro 5 takes slot 0 and macro 2 slot 1; each key keeps its own type byte.
    EXPECT_EQ(TableAt(22), Macro(0x71, 0));
    EXPECT_EQ(TableAt(30), Macro(0x70, 1));
    EXPECT_EQ(TableAt(43), Macro(0x70, 0));

    ASSERT_TRUE(MacroBlockValid());
    const auto header = MacroMemory(20);
    EXPECT_EQ(header[4], 2);  // two macros, in slot order: 5 (6 events), then 2 (3 events)
    // Little-endian offsets of the two macros, stored at header bytes 16 to 19.
    const int first = header[16] | header[17] << 8;
    const int second = header[18] | header[19] << 8;
    // Read to 4 bytes past the second offset, so the second macro's first byte is included.
    const auto block = MacroMemory(static_cast<std::size_t>(second) + 4);
    // Each macro starts with its event count: 6 for macro 5 and 3 for macro 2.
    EXPECT_EQ(block[first], 6);
    EXPECT_EQ(block[second], 3);

    // Settings, macros and the key table each in their own bracket.
    EXPECT_EQ(CommandRuns(kb.ProtocolRequests()),
              (std::vector<int>{0x01, 0x06, 0x02, 0x03, 0x01, 0x15, 0x02, 0x03, 0x01, 0x09, 0x02}));
    // Every bracket in the sequence above has been closed again.
    EXPECT_EQ(ConfigDepth(), 0);
}

// Matches the size rule of the small-memory test: 16 + 2 · 6 + 4 events · 4 = 44 bytes.
TEST_F(KeyboardTransfersTest, TwoMacrosMakeTheFortyFourByteBlock) {
    Connect();
    WriteMacros({{{MacroAction::kDown, kMacroKey, 0x04, 30},
                  {MacroAction::kUp, kMacroKey, 0x04, 300},
                  {MacroAction::kDown, kMacroModifier, 0x02, 0}},
                 {{MacroAction::kDown, kMacroMouseButton, 0x01, 65535}}});
    Assign({{22, Macro(0x70, 0)}, {30, Macro(0x70, 1)}});

    EXPECT_EQ(Apply(), 0);
    ASSERT_TRUE(MacroBlockValid());
    // The header's offsets, 20 and 36, leave 16 bytes for the first macro's three events and 8 for
    // the second's single event, ending at 44.
    const std::vector<uint8_t> expected = {
        0xAA, 0x55, 44, 0,  2,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    20,   0,  36, 0,  //
        3,    0,    0,  0,  0x1E, 0x00, 0x8A, 0x04, 0x2C, 0x01, 0x0A, 0x04, 0x00, 0x00, 0x89,
        0x02,  //
        1,    0,    0,  0,  0xFF, 0xFF, 0x81, 0x01};
    EXPECT_EQ(MacroMemory(expected.size()), expected);
}

class SmallMacroMemoryTest : public KeyboardTransfersTest {
protected:
    // A single unit gives the 128 bytes of macro memory that the test's size comment counts
    // against.
    SmallMacroMemoryTest() : KeyboardTransfersTest({.macroUnits = 1}) {}
};

TEST_F(SmallMacroMemoryTest, MacrosTooLongWriteNothingAndStopTheSequence) {
    Connect();
    // 16 + 2 * 6 + 28 * 4 = 140 bytes for 128 bytes of macro memory.
    WriteMacros({Events(14), Events(14)});
    Assign({{22, Macro(0x70, 0)}, {30, Macro(0x70, 1)}});
    kb.device->ClearRequests();

    // The capacity failure returns 4 and reports it once, as message_text_16 with argument 4.
    EXPECT_EQ(Apply(), 4);
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, int>>{{"message_text_16", 4}}));
    const auto requests = kb.ProtocolRequests();
    // Neither the macro block nor the key table is sent, so the sequence stops at the check.
    EXPECT_TRUE(RequestsOf(requests, 0x15).empty());
    EXPECT_TRUE(RequestsOf(requests, 0x09).empty());
    EXPECT_FALSE(MacroBlockValid());
    EXPECT_EQ(ConfigDepth(), 0);
}

TEST_F(KeyboardTransfersTest, OnlyKeyTableZeroIsWritten) {
    Connect();
    kb.device->ClearRequests();
    // Table 1 is refused with a bad-argument result.
    EXPECT_EQ(device->WriteKeyTableFor(1, device->KeyList()), kResultBadArgument);
    // Refused before the bracket opens: the keyboard is not left configuring.
    EXPECT_TRUE(kb.ProtocolRequests().empty());
    EXPECT_EQ(device->WriteKeyTableFor(0, device->KeyList()), kResultOk);
    EXPECT_EQ(ConfigDepth(), 0);
}

TEST_F(KeyboardTransfersTest, CustomKeyAtPosition22SetsBit1OfMaskByte1) {
    Connect();
    // 170 blank colour records in group 0, with effect 21 (custom keys) selected on group 0.
    device->Profile().SetCustomLightColors(std::vector<LightColorRecord>(170), 0);
    LightModeRecord record = device->GetLightInfo();
    record.selectItem = 21;
    record.customGroup = 0;
    device->SetLightInfo(record);
    ASSERT_EQ(device->EffectList().at(21).code, 21);
    const int key = keyboard::KeyIndexAtPosition(device->KeyPositions(), 22);
    ASSERT_GE(key, 0);

    device->ToggleCustomKey(key);
    // Only bit 1 of mask byte 1 is set; the other 20 bytes stay zero.
    std::array<uint8_t, 21> expected{};
    expected[1] = 0x02;
    EXPECT_EQ(kb.Firmware([](auto& fw) { return fw.KeyMask(); }), expected);
    // The choice is the profile's.
    const auto colours = device->Profile().GetCustomLightColors(0, 170);
    // The profile's colour record for the key is marked bright as well as the keyboard mask.
    EXPECT_EQ(colours.at(key).isBright, 1);
}

// The keyboard keeps what it was given while unplugged; the host must still
// find every key where it was, whatever the key table now holds.
TEST_F(KeyboardTransfersTest, SwappedKeysKeepTheirPlacesWhenTheKeyboardComesBack) {
    Connect();
    const auto positions = device->KeyPositions();
    const KeyCode a{0x20, 0, 0x04}, b{0x20, 0, 0x05};
    // Two keys swap codes, so the key table no longer tells the keys apart by their own codes.
    Assign({{64, b}, {89, a}});
    ASSERT_EQ(Apply(), 0);
    ASSERT_EQ(TableAt(64), b);

    // The protocol and channel are closed first, as a real unplug leaves them.
    device->CommandProtocol().SetOpen(false);
    device->CommandProtocol().WiredChannel().Close();
    ASSERT_TRUE(kb.bus.Unplug("keyboard"));
    // Replug hands back the same virtual keyboard, which kept the key table written before.
    ASSERT_EQ(kb.bus.Replug("keyboard"), kb.device);
    Connect();
    // Positions come out the same after reconnecting, even though the key table now holds swapped
    // codes.
    EXPECT_EQ(device->KeyPositions(), positions);
    EXPECT_EQ(TableAt(64), b);
    EXPECT_EQ(TableAt(89), a);
    EXPECT_EQ(device->KeyList().at(64).assignment, b);
}

}  // namespace
}  // namespace halvorn
