// The keyboard page's system tab, built from the skin, routed as the main
// window routes it and wired to the virtual keyboard: what the tab shows
// from the profile, and where each change goes (profile only for the
// repeat settings, the keyboard's settings block for the rest).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "panels/system/keyboard_system_panel.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "profile/keyboard_profiledata.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

using testing::KeyboardPageTest;
using testing::RequestsOf;
using ui::COptionUI;

// Command code the tests filter the recorded protocol requests by, to count how many settings
// writes a change sent; the same code appears inside the settings bracket of the transfers test's
// command sequence.
constexpr int kWriteMemory = 0x06;
// Settings block bytes of profile 0 (its transfer starts at offset 0).
constexpr std::size_t kWFlagByte = 19;
constexpr std::size_t kKey6Byte = 20;
constexpr std::size_t kWinFlagByte = 21;
// The change test walks bytes 19 through 22 in one loop, so these four offsets must stay
// consecutive, with the W flag first and the polling rate last.
constexpr std::size_t kPollingByte = 22;

// What the main window does with the notifications of the shown page.
struct SystemRouter : ui::INotifyUI {
    // Counts a notification only when a device is attached and the handler reports that it acted.
    // Tests compare this count to prove that showing a profile, a foreign control or a
    // non-keyboard device triggers nothing.
    void Notify(ui::TNotifyUI& msg) override {
        if (device != nullptr && HandleKeyboardSystemNotify(msg, *device, &prompts)) ++acted;
    }
    // Null until SetUp attaches the page's device, and Notify ignores every message while it is
    // null.
    COvantisUSBDevice* device = nullptr;
    // Records the prompts the handler asks for; the refusal test resets it to empty before each
    // case.
    testing::RecordingPrompts prompts;
    int acted = 0;
};

// Builds the keyboard page with the system tab from the shipped skin and routes its notifications
// through SystemRouter, as the main window does.
class KeyboardSystemTest : public KeyboardPageTest {
protected:
    // Skin folder and extra page markup are set in the constructor, so they are already in place
    // when the base SetUp builds the page.
    KeyboardSystemTest() {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        pageExtra =
            "<VerticalLayout width=\"760\">"
            "<Include source=\"XML/DeviceXml/keyboard_system.xml\"/></VerticalLayout>";
    }

    void SetUp() override {
        KeyboardPageTest::SetUp();
        // An empty builder error shows the included tab markup parsed; every later lookup depends
        // on it.
        ASSERT_EQ(ui.builder.Error(), "");
        InterfaceSlot slot;
        slot.kind = device_kind::kKeyboard;
        // The handler acts only for a keyboard identity; the mouse case in
        // OnlyAKeyboardAndItsOwnControlsAreHandled turns this off.
        device->SetIdentity(slot);
        // Known label strings let the tests compare full texts: the delay label is this prefix
        // followed by the delay in ms, e.g. "Repeat delay: 750ms".
        ui.context.Language().Set("Repeat_Delay_Time", "Repeat delay: ");
        ui.context.Language().Set("Repeat_input_text", "Hold a key here");
        router.device = device;
        // The router is registered last, after the device and strings are ready, so the first
        // notification it sees already has a device.
        ui.manager.AddNotifier(&router);
    }
    // The router is a member of the fixture, so it must leave the manager's notifier list before
    // the fixture goes away.
    void TearDown() override { ui.manager.RemoveNotifier(&router); }

public:  // the case tables' actions use these
    // Finds an option by name; a missing control fails the test with that name in the message.
    COptionUI& Option(const std::string& name) {
        auto* option = ui.Find<COptionUI>(name);
        EXPECT_NE(option, nullptr) << name;
        return *option;
    }
    // Control names end in the option's number; the handler reads that number from the name, which
    // the prefix and range tests rename controls to probe.
    COptionUI& Polling(int n) { return Option("polling_rate_option_" + std::to_string(n)); }
    COptionUI& Delay(int n) { return Option("repeat_delay_check_" + std::to_string(n)); }
    ui::CSliderUI& RateSlider() { return *ui.Find<ui::CSliderUI>("repeat_rate_slider"); }
    std::string DelayLabel() { return ui.Find("repeat_delay_time_label1")->GetText(); }

    // The numbered option shown selected, or -1 (also when two are).
    int Shown(const std::function<COptionUI&(int)>& option) {
        // Scans options 0 to 3. With none selected it returns -1; with 1 and 3 selected it records
        // 1, then returns -1 at 3.
        int shown = -1;
        for (int n = 0; n < 4; ++n) {
            if (!option(n).IsSelected()) continue;
            if (shown != -1) return -1;
            shown = n;
        }
        return shown;
    }
    int ShownPolling() {
        return Shown([this](int n) -> COptionUI& { return Polling(n); });
    }
    int ShownDelay() {
        return Shown([this](int n) -> COptionUI& { return Delay(n); });
    }

    // Puts the record into the profile file and lets the page load and show it.
    void StoreAndRefresh(const KeyboardSystemRecord& record) {
        // Order matters: the record goes into the profile, is saved, then reloaded from the file
        // and shown, so the page displays what the file holds and not the in-memory copy.
        device->Profile().SetSystemStages(record);
        // A failed save would leave LoadProfile reading the previous file, so the case stops here.
        ASSERT_TRUE(device->Profile().SaveProfile());
        device->LoadProfile();
        device->RefreshPage();
    }

    // The settings as the profile file holds them.
    KeyboardSystemRecord Saved() const {
        // A fresh profile object reads the file independently of the device's copy, so the tests
        // can tell what was saved from what is merely held.
        CKeyboardProfiledata saved;
        saved.LoadProfile(device->ProfilePath());
        return saved.GetSystemStages();
    }

    // A copy of the virtual keyboard's settings memory, taken through its firmware accessor.
    std::vector<uint8_t> Settings() const {
        return kb.Firmware([](auto& fw) { return fw.SettingsMemory(); });
    }

    SystemRouter router;
};

// One profile record and what the tab should show for it; the record's fields are repeat,
// repeatDelay, key6Flag, pollingRate, wFlag, winFlag in that order.
struct ShowCase {
    const char* name;
    KeyboardSystemRecord record;
    int delayOption;
    const char* delayLabel;
    int pollingOption;
};

TEST_F(KeyboardSystemTest, RefreshShowsTheProfilesSettings) {
    // Delay option n shows 250 + 250·n ms: option 2 gives 750ms and 3 gives 1000ms. The
    // out-of-range case, delay 9 and polling 7, falls back to showing option 0 and 250ms for both.
    const ShowCase cases[] = {
        {"delay 2", {12, 2, 1, 1, 0, 1}, 2, "Repeat delay: 750ms", 1},
        {"delay 0", {0, 0, 0, 3, 1, 0}, 0, "Repeat delay: 250ms", 3},
        {"delay 3", {31, 3, 0, 2, 0, 0}, 3, "Repeat delay: 1000ms", 2},
        {"out of range", {5, 9, 0, 7, 0, 0}, 0, "Repeat delay: 250ms", 0},
    };
    // The key-repeat test box must be emptied by every refresh and show its tip text again.
    auto* input = ui.Find<ui::CEditUI>("repeat_input_richedit");
    ASSERT_NE(input, nullptr);
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Text left in the box before each refresh proves that the refresh, not the initial build,
        // clears it.
        input->SetText("left from before");
        StoreAndRefresh(c.record);

        EXPECT_EQ(ShownDelay(), c.delayOption);
        EXPECT_EQ(DelayLabel(), c.delayLabel);
        EXPECT_EQ(ShownPolling(), c.pollingOption);
        EXPECT_EQ(RateSlider().GetValue(), c.record.repeat);
        EXPECT_EQ(device->GetRepeatRate(), c.record.repeat);
        EXPECT_EQ(device->GetKey6Flag(), c.record.key6Flag != 0);
        EXPECT_EQ(device->GetWFlag(), c.record.wFlag != 0);
        EXPECT_EQ(device->GetWinLock(), c.record.winFlag != 0);
        EXPECT_EQ(input->GetText(), "");
        EXPECT_EQ(input->GetTipValue(), "Hold a key here");
        // Showing never counts as choosing.
        EXPECT_EQ(router.acted, 0);
        // Out-of-range values are only shown as option 0; neither the device's settings nor the
        // saved file are rewritten by showing them.
        EXPECT_EQ(device->SystemSettings(), c.record);
        EXPECT_EQ(Saved(), c.record);
    }
}

// Polling 7 and delay 5 show option 0, yet choosing option 0 must still store 0, because the
// stored value differs from the one the option stands for.
TEST_F(KeyboardSystemTest, ChoosingTheOptionShownForAnOutOfRangeValueStoresIt) {
    Connect();
    StoreAndRefresh({0, 5, 0, 7, 0, 0});
    ASSERT_EQ(ShownPolling(), 0);
    ASSERT_EQ(ShownDelay(), 0);

    ASSERT_TRUE(ui::testing::SelectOption(Polling(0)));
    EXPECT_EQ(device->SystemSettings().pollingRate, 0);
    EXPECT_EQ(Saved().pollingRate, 0);
    // The polling rate goes to the keyboard as well, so its settings byte becomes 0.
    EXPECT_EQ(Settings().at(kPollingByte), 0);

    ASSERT_TRUE(ui::testing::SelectOption(Delay(0)));
    // The delay stays in the profile only; the label is rebuilt from the new value.
    EXPECT_EQ(Saved().repeatDelay, 0);
    EXPECT_EQ(DelayLabel(), "Repeat delay: 250ms");

    // Once the value matches, another click on the shown option is nothing new.
    kb.device->ClearRequests();
    // The count before the repeated click, so the click can be shown to add nothing.
    const int acted = router.acted;
    ASSERT_TRUE(ui::testing::SelectOption(Polling(0)));
    EXPECT_EQ(router.acted, acted);
    EXPECT_TRUE(kb.ProtocolRequests().empty());
}

// One change made through the tab; member points at the record field it should store, and
// settingsByte at the settings byte it should move.
struct ChangeCase {
    const char* name;
    std::function<bool(KeyboardSystemTest&)> act;
    uint16_t KeyboardSystemRecord::*member;
    int stored;
    int settingsByte;  // -1: the keyboard hears nothing
};

TEST_F(KeyboardSystemTest, RepeatSettingsStayInTheProfileTheOthersReachTheKeyboard) {
    using ui::testing::MoveSlider;
    using ui::testing::SelectOption;
    using KS = KeyboardSystemRecord;
    // Cases run in order on one page: the repeat rate and delay stay in the profile, while polling
    // and the three flags each send one write that moves only their byte. The last case relies on
    // the one before having turned the Windows lock on.
    const ChangeCase cases[] = {
        {"repeat rate", [](auto& t) { return MoveSlider(t.RateSlider(), 20); }, &KS::repeat, 20,
         -1},
        {"repeat delay", [](auto& t) { return SelectOption(t.Delay(3)); }, &KS::repeatDelay, 3, -1},
        {"polling rate", [](auto& t) { return SelectOption(t.Polling(2)); }, &KS::pollingRate, 2,
         kPollingByte},
        {"six keys", [](auto& t) { return SelectOption(t.Option("6flag_option")); }, &KS::key6Flag,
         1, kKey6Byte},
        {"W flag", [](auto& t) { return SelectOption(t.Option("wflag_option")); }, &KS::wFlag, 1,
         kWFlagByte},
        {"Windows lock", [](auto& t) { return SelectOption(t.Option("winlockflag_option")); },
         &KS::winFlag, 1, kWinFlagByte},
        // A flag clicked again is off, on the keyboard too.
        {"Windows lock off",
         [](auto& t) { return ui::testing::Click(t.Option("winlockflag_option")); }, &KS::winFlag,
         0, kWinFlagByte},
    };
    Connect();
    // An all-zero record starts every flag off, so selecting a flag stores 1.
    StoreAndRefresh({});
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Snapshot before the change; the expected bytes are derived from it.
        const std::vector<uint8_t> before = Settings();
        kb.device->ClearRequests();

        ASSERT_TRUE(c.act(*this));
        EXPECT_EQ(Saved().*c.member, c.stored);
        const auto writes = RequestsOf(kb.ProtocolRequests(), kWriteMemory);
        std::vector<uint8_t> expected = before;
        // A profile-only change must send no write at all, while a keyboard change sends exactly
        // one write, and only its own byte takes the stored value.
        if (c.settingsByte < 0) {
            EXPECT_TRUE(writes.empty());
        } else {
            EXPECT_EQ(writes.size(), 1u);
            expected.at(static_cast<std::size_t>(c.settingsByte)) = static_cast<uint8_t>(c.stored);
        }
        // Only the changed value's byte moves; the exchange is closed again.
        for (std::size_t b = kWFlagByte; b <= kPollingByte; ++b) {
            EXPECT_EQ(Settings().at(b), expected.at(b)) << "byte " << b;
        }
        // Zero depth shows the configuration bracket the write opened has been closed.
        EXPECT_EQ(ConfigDepth(), 0);
    }
    // The delay case chose option 3, so the label reads 250 + 3·250 = 1000ms.
    EXPECT_EQ(DelayLabel(), "Repeat delay: 1000ms");
}

TEST_F(KeyboardSystemTest, AChangeTheKeyboardRefusesIsToldAndTheTabShowsWhatItHolds) {
    // A click, not a selection: the refused option does not stay selected.
    using ui::testing::Click;
    // Each case is a fault injected on the virtual keyboard, the result code the prompt should
    // carry, and the click that meets the fault.
    const struct {
        const char* name;
        vdev::Faults faults;
        int result;  // told with message_text_16
        std::function<bool(KeyboardSystemTest&)> act;
    } cases[] = {
        {"a refused begin",
         {.rejectReplies = 1},
         kResultRejected,
         [](auto& t) { return Click(t.Option("wflag_option")); }},
        {"status 0xFE",
         {.rejectReplies = 1, .rejectStatus = 0xFE},
         kResultRejectedFe,
         [](auto& t) { return Click(t.Option("6flag_option")); }},
        {"no reply",
         {.silentReplies = 1},
         kResultNoReply,
         [](auto& t) { return Click(t.Option("winlockflag_option")); }},
        // The polling rate is never read back: what the keyboard took last.
        {"the polling rate",
         {.rejectReplies = 1},
         kResultRejected,
         [](auto& t) { return Click(t.Polling(3)); }},
        // Nor is anything when the keyboard refuses the read-back too.
        {"the read-back refused too",
         {.rejectReplies = 3},
         kResultRejected,
         [](auto& t) { return Click(t.Option("wflag_option")); }},
    };
    // Held state: repeat 7, delay 1, polling 1, every flag off; a refused change must leave all of
    // it in place.
    const KeyboardSystemRecord held{7, 1, 0, 1, 0, 0};
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, since every case must start from the same shown and saved state.
        StoreAndRefresh(held);
        // Puts known values on the keyboard before the snapshot, so a refused write can be
        // detected as any byte that moved.
        ASSERT_EQ(device->WriteSettings(0, 0, 0, 0, 0), kResultOk);
        const std::vector<uint8_t> before = Settings();
        router.prompts = {};
        // Faults are set only after the refresh and the write above, so they hit the click's
        // exchange and nothing before it.
        kb.device->SetFaults(c.faults);

        ASSERT_TRUE(c.act(*this));
        // Exactly one prompt, message_text_16, carrying the case's result code as its argument.
        EXPECT_EQ(router.prompts.shown, std::vector<std::string>{"message_text_16"});
        EXPECT_EQ(router.prompts.args, std::vector<std::optional<int>>{c.result});
        EXPECT_EQ(device->SystemSettings(), held);
        EXPECT_EQ(Saved(), held);
        // Even in the polling case, which clicks option 3, the tab goes back to the held option 1.
        EXPECT_EQ(ShownPolling(), held.pollingRate);
        EXPECT_FALSE(device->GetWFlag());
        EXPECT_FALSE(device->GetKey6Flag());
        EXPECT_FALSE(device->GetWinLock());
        EXPECT_EQ(Settings(), before);
        EXPECT_EQ(ConfigDepth(), 0);
        // Faults are cleared so the next case's StoreAndRefresh and WriteSettings succeed.
        kb.device->SetFaults({});
    }
}

// The defaults' values: repeat 31, delay 1, polling 3, every flag off.
TEST_F(KeyboardSystemTest, ResetButtonsTakeTheDefaultProfilesValues) {
    Connect();
    // Every field differs from the defaults noted above, so each reset shows which fields it
    // touches.
    const KeyboardSystemRecord changed{
        .repeat = 5, .repeatDelay = 3, .key6Flag = 1, .pollingRate = 0, .wFlag = 1, .winFlag = 1};
    StoreAndRefresh(changed);
    // Cleared so the repeat reset can be shown to send no write.
    kb.device->ClearRequests();

    // The repeat settings alone, in the profile only.
    ASSERT_TRUE(ui::testing::Click(*ui.Find("reset_repeat_btn")));
    // Only repeat and delay take the default values; the flags and polling keep what the changed
    // record held.
    KeyboardSystemRecord expected = changed;
    expected.repeat = 31;
    expected.repeatDelay = 1;
    EXPECT_EQ(Saved(), expected);
    EXPECT_EQ(RateSlider().GetValue(), 31);
    EXPECT_EQ(ShownDelay(), 1);
    EXPECT_TRUE(RequestsOf(kb.ProtocolRequests(), kWriteMemory).empty());

    // The whole tab, on the keyboard too.
    ASSERT_TRUE(ui::testing::Click(*ui.Find("default_btn")));
    // The full reset gives repeat 31, delay 1, polling 3 and every flag 0, in the profile and on
    // the keyboard.
    EXPECT_EQ(Saved(), (KeyboardSystemRecord{.repeat = 31, .repeatDelay = 1, .pollingRate = 3}));
    EXPECT_EQ(ShownPolling(), 3);
    EXPECT_FALSE(Option("winlockflag_option").IsSelected());
    EXPECT_EQ(Settings().at(kPollingByte), 3);
    EXPECT_EQ(Settings().at(kWinFlagByte), 0);
    EXPECT_EQ(ConfigDepth(), 0);
}

TEST_F(KeyboardSystemTest, PrefixesAreComparedIgnoringCase) {
    StoreAndRefresh({});
    // A mixed-case name with the same number must still reach the handler, because the prefix
    // comparison ignores case.
    Polling(2).SetName("Polling_Rate_OPTION_2");
    ASSERT_TRUE(ui::testing::SelectOption(*ui.Find<COptionUI>("Polling_Rate_OPTION_2")));
    EXPECT_EQ(Saved().pollingRate, 2);
}

TEST_F(KeyboardSystemTest, OnlyAKeyboardAndItsOwnControlsAreHandled) {
    StoreAndRefresh({});
    Connect();
    kb.device->ClearRequests();

    InterfaceSlot mouse;
    mouse.kind = device_kind::kMouse;
    // As a mouse the page's handler ignores the selection, so nothing is counted and nothing is
    // written.
    device->SetIdentity(mouse);
    ASSERT_TRUE(ui::testing::SelectOption(Polling(1)));
    EXPECT_EQ(router.acted, 0);

    InterfaceSlot keyboard;
    keyboard.kind = device_kind::kKeyboard;
    device->SetIdentity(keyboard);
    // The same name outside the page (the mouse page has polling options).
    COptionUI stranger;
    stranger.SetName("polling_rate_option_3");
    stranger.Selected(true, false);
    ui::TNotifyUI msg;
    msg.type = ui::notify_type::kSelectChanged;
    msg.sender = &stranger;
    EXPECT_FALSE(HandleKeyboardSystemNotify(msg, *device, &router.prompts));
    // A number the tab does not offer.
    Polling(3).SetName("polling_rate_option_4");
    ASSERT_TRUE(ui::testing::SelectOption(*ui.Find<COptionUI>("polling_rate_option_4")));
    EXPECT_EQ(router.acted, 0);

    // Still the 0 from StoreAndRefresh({}), and no write reached the keyboard in any of the three
    // cases.
    EXPECT_EQ(Saved().pollingRate, 0);
    EXPECT_TRUE(RequestsOf(kb.ProtocolRequests(), kWriteMemory).empty());
}

// A page without the tab: every operation is skipped.
class KeyboardWithoutSystemTabTest : public KeyboardPageTest {};

// Without the tab's controls the calls still run. The flags set to 1 in the record read back
// false, while the repeat rate still reads 7.
TEST_F(KeyboardWithoutSystemTabTest, MissingControlsAreSkipped) {
    device->SetSystemSettings({7, 2, 1, 3, 1, 1});
    device->RefreshPage();
    device->SetRepeatDelay(2);
    device->SetPollingRate(1);
    EXPECT_FALSE(device->GetWinLock());
    EXPECT_FALSE(device->GetKey6Flag());
    EXPECT_EQ(device->GetRepeatRate(), 7);
}

}  // namespace
}  // namespace halvorn
