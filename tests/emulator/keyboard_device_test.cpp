// The keyboard page against the virtual keyboard: connecting, the settings
// block both ways, and what the keyboard's own events make the page do.

#include "models/keyboard_device.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "controls/device_key_button.h"
#include "models/key_descriptions.h"
#include "platform/fs/json_file.h"
#include "profile/profile_list.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/profile_test_files.h"

namespace halvorn {
namespace {

using testing::CommandRuns;
using testing::KeyboardPageTest;
using testing::MatrixPosition;
using testing::RequestsOf;

// Adds up byte 4, the length, of each request, which gives the payload of a chunked transfer. For
// example, chunks of 56, 56 and 10 give 122.
std::size_t PayloadBytes(const std::vector<std::vector<uint8_t>>& chunks) {
    std::size_t total = 0;
    for (const auto& c : chunks) total += c[4];
    return total;
}

TEST_F(KeyboardPageTest, ConnectReadsTheKeyboardInOneBracketThenItsSettings) {
    Connect();
    const auto requests = kb.ProtocolRequests();
    // One entry per run of the same command. Inside one bracket of 0x01 and 0x02 come the
    // information block 0x03, the key table 0x07 and the per-key table 0x1B. The settings reads
    // 0x05 follow the bracket.
    EXPECT_EQ(CommandRuns(requests), (std::vector<int>{0x01, 0x03, 0x07, 0x1B, 0x02, 0x05}));
    // n is the key count, byte 5 of the information block. The key table is read as 3n bytes and
    // the per-key table as n bytes.
    const int n = kb.Firmware([](auto& fw) { return fw.InfoBlock()[5]; });
    EXPECT_EQ(PayloadBytes(RequestsOf(requests, 0x07)), 3u * n);
    EXPECT_EQ(PayloadBytes(RequestsOf(requests, 0x1B)), static_cast<std::size_t>(n));
    // The settings: the active profile byte, then the 26 bytes in front of and in its block.
    const auto reads = RequestsOf(requests, 0x05);
    // The first settings read is 1 byte at offset 0, and the remaining reads add up to the 26-byte
    // transfer.
    ASSERT_GE(reads.size(), 2u);
    EXPECT_EQ(reads[0][4], 1);
    EXPECT_EQ(reads[0][5] | reads[0][6] << 8, 0);
    EXPECT_EQ(PayloadBytes({reads.begin() + 1, reads.end()}), 26u);
    EXPECT_EQ(ConfigDepth(), 0);

    // The page keeps the key table exactly as read. For each checked key, both the key position
    // and the light position equal its matrix position.
    EXPECT_EQ(device->DeviceKeyTable(), kb.Firmware([](auto& fw) { return fw.KeyTable(); }));
    for (int key : {0, 22, 64, 108, 110}) {
        EXPECT_EQ(device->KeyPositions()[key], MatrixPosition(key)) << "key " << key;
        EXPECT_EQ(device->LightPositions()[key], MatrixPosition(key)) << "key " << key;
    }
    EXPECT_TRUE(device->LightThreadRunning());
}

TEST_F(KeyboardPageTest, InitializeMapsTheButtonsAndFnFollowsTheFunctionSwitch) {
    // Initialize alone maps the buttons: the key and light lookups of index 169 return the same
    // button, named key_169, and light button 5 starts white.
    ASSERT_NE(device->KeyButton(0), nullptr);
    EXPECT_EQ(device->KeyButton(169)->GetName(), "key_169");
    EXPECT_EQ(device->LightButton(169), device->KeyButton(169));
    EXPECT_EQ(device->LightButton(5)->LightColor(), 0xFFFFFFu);
    // The profile list was made and its profile selected.
    EXPECT_FALSE(device->GetProfileId().empty());
    EXPECT_TRUE(std::filesystem::exists(device->ProfilePath()));

    // With the key tab shown, key 110 is disabled; with the light tab shown, it is enabled again.
    ASSERT_TRUE(device->ShowFunctionTab("key_Op_tab"));
    EXPECT_FALSE(device->KeyButton(110)->IsEnabled());
    ASSERT_TRUE(device->ShowFunctionTab("deng_Op_tab"));
    EXPECT_TRUE(device->KeyButton(110)->IsEnabled());
}

struct FnCase {
    const char* name;
    vdev::KeyboardOptions options;
    int fnPosition;
};

class FnPositionTest : public KeyboardPageTest, public ::testing::WithParamInterface<FnCase> {
protected:
    // The base fixture takes the keyboard options in its constructor, so each parameter builds its
    // own virtual keyboard.
    FnPositionTest() : KeyboardPageTest(GetParam().options) {}
};

// Without an Fn key on the board the page places Fn at position 113; with one, at the matrix
// position of key 110.
TEST_P(FnPositionTest, FnTakesItsCodesPositionOr113) {
    Connect();
    EXPECT_EQ(device->KeyPositions()[keyboard::kFnKeyIndex], GetParam().fnPosition);
}

INSTANTIATE_TEST_SUITE_P(Boards, FnPositionTest,
                         ::testing::Values(FnCase{"WithFn", {}, MatrixPosition(110)},
                                           FnCase{"WithoutFn", {.hasFnKey = false}, 113}),
                         [](const auto& info) { return std::string(info.param.name); });

class OversizedKeyboardTest : public KeyboardPageTest {
protected:
    // With 171 keys the page reads neither key table, yet it still closes the bracket it opened.
    OversizedKeyboardTest() : KeyboardPageTest({.keyCount = 171}) {}
};

TEST_F(OversizedKeyboardTest, NoKeyTableIsReadAndTheBracketIsClosed) {
    Connect();
    const auto requests = kb.ProtocolRequests();
    EXPECT_EQ(CommandRuns(requests), (std::vector<int>{0x01, 0x03, 0x02, 0x05}));
    EXPECT_EQ(ConfigDepth(), 0);
    EXPECT_TRUE(device->DeviceKeyTable().empty());
    for (int key = 0; key < keyboard::kKeyIndexCount; ++key) {
        ASSERT_EQ(device->KeyPositions()[key], keyboard::kNoPosition) << key;
        ASSERT_EQ(device->LightPositions()[key], keyboard::kNoPosition) << key;
    }
    // Nothing can be written over a table the program does not know.
    kb.device->ClearRequests();
    // With no table known, writing one returns kResultNoReply and sends no request at all.
    EXPECT_EQ(device->WriteCurrentKeyTable(0), kResultNoReply);
    EXPECT_TRUE(kb.ProtocolRequests().empty());
}

TEST_F(KeyboardPageTest, ConnectTakesTheActiveProfilesBlockIntoTheProfile) {
    Connect();
    // Factory profile 0: effect 1, speed stored as 2, colour cycle, red.
    const LightModeRecord light = device->GetLightInfo();
    EXPECT_EQ(device->EffectList().at(light.selectItem).code, 1);
    EXPECT_EQ(light.speed, 2);
    EXPECT_EQ(light.multiColor, 1);
    EXPECT_EQ(light.red, 0xFF);
    // The raw settings bytes as read stay available; both checked bytes are 0 for factory profile
    // 0.
    EXPECT_EQ(device->LastReadSettings()[0], 0);
    EXPECT_EQ(device->LastReadSettings()[16], 0);
    const Json::Value saved = ReadJsonValue(device->ProfilePath());
    EXPECT_EQ(saved["Device"][0]["LightInfo"]["Speed"].asInt(), 2);
}

struct EffectCase {
    int selectItem;
    uint8_t stored;
};

TEST_F(KeyboardPageTest, HostDrivenEffectsAreStoredAsFeAndReadingFeKeepsTheEffect) {
    Connect();
    // Items 29 and 30 are stored as 0xFE in settings byte 1, and item 5 is stored as itself. When
    // 0xFE is read back on a sync, the page keeps the item it held, so 29 stays 29.
    for (const EffectCase c : {EffectCase{29, 0xFE}, EffectCase{30, 0xFE}, EffectCase{5, 5}}) {
        LightModeRecord record = device->GetLightInfo();
        record.selectItem = static_cast<uint8_t>(c.selectItem);
        device->SetLightInfo(record);
        // Each write must close its bracket before the sync reads the settings back.
        ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), kResultOk);
        EXPECT_EQ(kb.Firmware([](auto& fw) { return fw.SettingsMemory()[1]; }), c.stored);
        EXPECT_EQ(ConfigDepth(), 0);
        device->HandleSyncRequest();
        EXPECT_EQ(device->GetLightInfo().selectItem, c.selectItem);
    }
}

TEST_F(KeyboardPageTest, SpeedIsStoredAsFourMinusSpeedAndReadBack) {
    Connect();
    for (const int speed : {0, 1, 4}) {
        LightModeRecord record = device->GetLightInfo();
        record.speed = static_cast<uint8_t>(speed);
        device->SetLightInfo(record);
        ASSERT_EQ(device->WriteSettings(0, 0, 1, 0, 0), kResultOk);
        // Settings byte 3 holds 4 - speed, so speed 0 is stored as 4 and speed 4 as 0.
        EXPECT_EQ(kb.Firmware([](auto& fw) { return fw.SettingsMemory()[3]; }), 4 - speed);
        record.speed = 2;  // whatever the page holds, the keyboard's value wins
        device->SetLightInfo(record);
        // The sync rereads the keyboard and restores the speed that was written, not the 2 set
        // just before.
        device->HandleSyncRequest();
        EXPECT_EQ(device->GetLightInfo().speed, speed);
    }
}

TEST_F(KeyboardPageTest, SettingsForAProfileBeyondTheEventsRangeAreRefused) {
    Connect();
    kb.device->ClearRequests();
    // Profiles 16 and -1 are refused with kResultBadArgument before any request leaves the page.
    EXPECT_EQ(device->WriteSettings(16, 0, 1, 0, 0), kResultBadArgument);
    EXPECT_EQ(device->WriteSettings(-1, 0, 1, 0, 0), kResultBadArgument);
    EXPECT_TRUE(kb.ProtocolRequests().empty());
}

TEST_F(KeyboardPageTest, KeyButtonsDescribeTheirAssignmentInThePagesLanguage) {
    auto& language = ui.context.Language();
    // Own names for keys 22 and 23 are set in the page's language so that the tooltips use them.
    // Key 22 then gets key 23's default code, and key 30 gets macro slot 0.
    language.Set(std::string(keyboard::KeyOwnNameKey(22)), "One");
    language.Set(std::string(keyboard::KeyOwnNameKey(23)), "Two");
    WriteMacros({{{MacroAction::kDown, kMacroKey, 0x04, 10}}});
    device->LoadProfile();
    const KeyCode two = device->Profile().GetKeyList().at(23).defaultAssignment;
    Assign({{22, two}, {30, {0x70, 0, 0}}});
    device->LoadProfile();
    device->RefreshPage();

    // A tooltip reads as own name -> assigned name: key 22 is One but acts as Two, and key 23 acts
    // as its own default.
    EXPECT_EQ(device->KeyButton(22)->GetToolTip(), "One -> Two");
    EXPECT_FALSE(device->KeyButton(22)->IsKeyDefault());
    EXPECT_EQ(device->KeyButton(23)->GetToolTip(), "Two -> Two");
    EXPECT_TRUE(device->KeyButton(23)->IsKeyDefault());
    // The macro key's tooltip ends with the macro's name.
    const std::string macro = device->KeyButton(30)->GetToolTip();
    EXPECT_EQ(macro.substr(macro.size() - device->MacroNames().at(0).size()),
              device->MacroNames().at(0));
}

TEST_F(KeyboardPageTest, PowerBlockIsReadOnlyWhileTheChannelIsOpen) {
    // No request leaves before the channel is open; after OpenCable, exactly one power read 0x1A
    // is made.
    device->ReadPowerStatus();
    EXPECT_TRUE(kb.ProtocolRequests().empty());
    OpenCable();
    device->ReadPowerStatus();
    EXPECT_EQ(CommandRuns(kb.ProtocolRequests()), std::vector<int>{0x1A});
    EXPECT_EQ(device->PowerStatus()[0], 100);
    EXPECT_EQ(device->PowerStatus()[3], 0);  // on the cable
}

// --- Events of the keyboard ----------------------------------------------------------

TEST_F(KeyboardPageTest, OnBoardProfileSwitchRecordsTheSlotAndKeepsTheProfileShown) {
    Connect();
    // Attaching again reopens the interface under a fresh listener.
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    // The user's own effect, saved in the profile; slot 2 of the keyboard
    // holds another one (factory profile 2: effect 3 in blue).
    LightModeRecord mine = device->GetLightInfo();
    mine.selectItem = 5;
    mine.red = 0x12;
    device->SetLightInfo(mine);
    // The profile is saved and its text is kept, so the test can check that the switch writes
    // nothing to the file.
    device->SaveProfile();
    const std::string saved = test::ReadText(device->ProfilePath());
    int refreshed = 0;
    // The handler counts page refreshes, and the test waits for the first one.
    device->SetRefreshHandler([&] { ++refreshed; });
    kb.device->ClearRequests();

    ASSERT_TRUE(kb.SwitchProfile(2)) << kb.error;
    ASSERT_TRUE(PumpUntil([&] { return refreshed > 0; }));
    // The switch only records slot 2: the shown light record and the profile file stay as they
    // were, and no request goes to the keyboard.
    EXPECT_EQ(device->ActiveProfile(), 2);
    EXPECT_EQ(device->GetLightInfo(), mine);
    EXPECT_EQ(test::ReadText(device->ProfilePath()), saved);
    EXPECT_TRUE(kb.ProtocolRequests().empty());
}

TEST_F(KeyboardPageTest, KeyPressesOfTheKeyboardReachTheReactiveEffect) {
    Connect();
    ASSERT_TRUE(device->ShowFunctionTab("deng_Op_tab"));  // where the effect shows
    // The input channel must be attached for the keyboard's key presses to reach the page.
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    LightModeRecord record = device->GetLightInfo();
    // Item 10, whose effect code is 10, is selected with light set to 4.
    record.selectItem = 10;
    record.light = 4;
    device->SetLightInfo(record);
    ASSERT_EQ(device->EffectList().at(10).code, 10);

    // The effect has taken over: nothing is pressed, nothing lit.
    ASSERT_TRUE(PumpUntil([&] {
        return device->GetLedEntry(22).brightness == 0 && device->GetLedEntry(64).brightness == 0;
    }));

    // Pressing key 22 lights key 22 while key 64 stays dark, so the effect reacts only to the
    // pressed key.
    ASSERT_TRUE(kb.PressKey(22)) << kb.error;
    EXPECT_TRUE(PumpUntil([&] { return device->GetLedEntry(22).brightness > 0; }));
    EXPECT_EQ(device->GetLedEntry(64).brightness, 0);
}

struct SyncCase {
    int usage;
    bool reloadsProfile;
};

TEST_F(KeyboardPageTest, SyncRequestRereadsTheSettingsAndTheReloadOneTheProfileToo) {
    Connect();
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    // 0x401 rereads only the keyboard's settings, while 0x402 also reloads the profile file. The
    // repeat value changed in the file shows only in the second case.
    for (const SyncCase c : {SyncCase{0x401, false}, SyncCase{0x402, true}}) {
        SCOPED_TRACE(c.usage);
        const int before = device->SystemSettings().repeat;
        // Someone else changed the profile file (the profile panel, a copy).
        Json::Value file = ReadJsonValue(device->ProfilePath());
        file["Device"][0]["SystemStages"]["Repeat"] = before + 7;
        ASSERT_TRUE(WriteJsonFile(device->ProfilePath(), file));
        kb.device->ClearRequests();

        ASSERT_TRUE(kb.SendSync(c.usage)) << kb.error;
        // Two settings reads, the 1-byte one and the block, show that the sync was handled.
        ASSERT_TRUE(PumpUntil([&] { return RequestsOf(kb.ProtocolRequests(), 0x05).size() >= 2; }));
        EXPECT_EQ(device->LastEvent(), static_cast<uint32_t>(c.usage));
        EXPECT_EQ(device->SystemSettings().repeat, c.reloadsProfile ? before + 7 : before);
    }
}

// A profile added in the panel is not selected there: the keyboard's reload
// request must keep loading the profile shown, not the new one.
TEST_F(KeyboardPageTest, ReloadRequestAfterAnAddedProfileKeepsTheProfileShown) {
    Connect();
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    const std::string shown = device->GetProfileId();
    ASSERT_FALSE(shown.empty());
    // A second ProfileList over the same folder does what the profile panel does. Adding a profile
    // leaves its current profile unchanged.
    ProfileList list(device->DeviceDataFolder(), device->DefaultProfilePath(),
                     device_kind::kKeyboard);
    list.Init();
    ASSERT_EQ(list.CurrentUuid(), shown);
    ASSERT_EQ(list.Add(), ProfileResult::kDone);
    ASSERT_EQ(list.CurrentUuid(), shown);
    kb.device->ClearRequests();

    // The reload request must load the profile shown, not the one just added.
    ASSERT_TRUE(kb.SendSync(0x402)) << kb.error;
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(kb.ProtocolRequests(), 0x05).size() >= 2; }));
    EXPECT_EQ(device->GetProfileId(), shown);
}

TEST_F(KeyboardPageTest, StoppingTheThreadsJoinsThemAndDetachClosesTheInterface) {
    Connect();
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    // Detaching closes the wired channel. After StopThreads the light thread has ended, and an
    // attach for kind 2 is refused.
    device->DetachInputChannel(device_kind::kKeyboard);
    EXPECT_FALSE(device->EventProtocol().WiredChannel().IsOpen());
    ASSERT_TRUE(device->AttachInputChannel(testing::kKeyboardConsumerPath, device_kind::kKeyboard));
    device->StopThreads();
    EXPECT_FALSE(device->LightThreadRunning());
    EXPECT_FALSE(device->AttachInputChannel(testing::kKeyboardConsumerPath, 2));
}

}  // namespace
}  // namespace halvorn
