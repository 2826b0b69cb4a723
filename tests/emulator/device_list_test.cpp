// The main window's device list against a virtual keyboard plugged into and
// out of an in-process bus, with the real device watcher reporting to the
// window's fake loop: pages, entries, the "no device" notice and the entry's
// connect timer.

#include "app/device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/device_option.h"
#include "app/message_ids.h"
#include "controls/mp_device_power.h"
#include "controls/picture_controls.h"
#include "device/device_watcher.h"
#include "models/keyboard_device.h"
#include "models/mouse_pad_device.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ui/controls/layouts.h"
#include "tests/support/emulator_identifiers.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tests/support/virtual_keyboard.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/mousepad_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;

// Indices into the watcher's slot list for the keyboard's protocol and input interfaces.
constexpr std::size_t kProtocolSlot = 0;
constexpr std::size_t kInputSlot = 1;

// Holds the named containers the tests read back. The device_switch tab layout starts with a
// placeholder page at index 0, which is the selection the unplug test expects once no device is
// left.
constexpr const char* kWindowXml =
    "<Window size=\"900,700\"><VerticalLayout>"
    "<HorizontalLayout name=\"device_select_layout\" height=\"64\"/>"
    "<Label name=\"No_device_Link\" text=\"no device\" height=\"20\"/>"
    "<TabLayout name=\"device_power_switch\" height=\"20\"><Control name=\"no_power\"/></TabLayout>"
    "<TabLayout name=\"device_switch\"><Control name=\"no_device_page\"/></TabLayout>"
    "</VerticalLayout></Window>";

// The fixture is the window's message target. It forwards the watcher's arrival and removal
// messages and the device-option message to the list, and counts the first-scan notice.
class DeviceListTest : public ::testing::Test, public loop::MessageTarget {
protected:
    void SetUp() override {
        RegisterPictureControls(ui.context.Factory());
        ui.context.SetSkinFolder(halvorn::testing::SourceFolder() / "skin");
        ASSERT_NE(ui.Show(kWindowXml, {900, 700}), nullptr) << ui.builder.Error();
        // The target exists before the DeviceList, which gets it as ownerWindow. bringToFront only
        // counts calls, so tests can check how often the window was raised.
        target = ui.loop.AddTarget(this);
        list = std::make_unique<DeviceList>(DeviceListEnvironment{
            .manager = ui.manager,
            .root = ui.manager.GetRoot(),
            .backend = backend,
            .watcher = watcher,
            .dataRoot = data.Path(),
            .defaultData = halvorn::testing::SourceFolder() / "DefaultData",
            .skinFolder = halvorn::testing::SourceFolder() / "skin",
            .ownerWindow = target,
            .bringToFront = [this] { ++broughtToFront; },
        });
        // Makes the hidden mouse and keyboard pages that exist before any device arrives.
        list->CreateStartPages();
    }

    void TearDown() override {
        // The watcher thread stops first, so it posts nothing to a list or target that is going
        // away. Then the list goes, then the target.
        watcher.Stop();
        list.reset();
        ui.loop.RemoveTarget(target);
    }

    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        if (message == message::kDeviceArrived) list->OnDeviceArrived(wParam);
        if (message == message::kDeviceRemoved) list->OnDeviceRemoved(wParam);
        if (message == message::kDeviceOption) {
            list->OnDeviceOption(static_cast<int>(wParam), static_cast<int>(lParam));
        }
        if (message == Registered().instance) ++firstScans;
        return 1;
    }

    // Runs the window's loop until `done`; the fake clock moves only when asked.
    bool PumpUntil(const std::function<bool()>& done, bool advance = false) {
        // Bounded by 5 s of wall time. Each turn runs pending messages for 10 ms; with advance the
        // fake clock also moves 10 ms, so timers fire. Without it only messages run.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            ui.loop.RunPendingWithin(10ms);
            if (advance) ui.loop.Advance(10ms);
        }
        return true;
    }
    void StartWatcher() {
        ASSERT_TRUE(watcher.Start(ui.loop, target));
        ASSERT_TRUE(PumpUntil([&] { return firstScans > 0; }));
    }
    void Plug() {
        keyboard = bus.Plug("keyboard", vdev::MakeKeyboard());
        // Both keyboard slots attached means the list has handled both arrivals.
        ASSERT_TRUE(PumpUntil(
            [&] { return watcher.Attached(kProtocolSlot) && watcher.Attached(kInputSlot); }));
    }
    void Unplug() {
        ASSERT_TRUE(bus.Unplug("keyboard"));
        ASSERT_TRUE(PumpUntil([&] {
            const auto slots = watcher.Slots();
            return slots[kProtocolSlot].occupied == 0 && slots[kInputSlot].occupied == 0;
        }));
        // Runs whatever the removals left pending, so the list's handling is finished before the
        // checks.
        ui.loop.RunPending();
    }

    // The commands the keyboard received on its protocol collection.
    std::vector<int> Commands() const {
        // Keeps requests on the protocol interface with the protocol report ID and more than three
        // bytes, taking byte 3 of each in the order they were sent.
        std::vector<int> out;
        for (const auto& r : keyboard->Requests()) {
            if (r.interfaceNumber == vdev::KeyboardFirmware::kProtocolInterface &&
                r.data.size() > 3 && r.data[0] == vdev::KeyboardFirmware::kProtocolReportId) {
                out.push_back(r.data[3]);
            }
        }
        return out;
    }
    bool Received(int command) const {
        const auto commands = Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    COvantisUSBDevice* KeyboardPage() const {
        const auto pages = list->PagesOfKind(device_kind::kKeyboard);
        // Null unless there is exactly one keyboard page, so a second page made on replug would
        // fail the checks.
        return pages.size() == 1 ? pages[0] : nullptr;
    }
    bool NoDeviceShown() const { return ui.Find("No_device_Link")->IsVisible(); }

    // First: the watcher takes the table with the emulators' identifiers.
    testing::EmulatorIdentifiers identifiers;
    vdev::VirtualBus bus;
    hid::VirtualBackend backend{bus};
    test::TempDir data;
    ui::testing::HeadlessUi ui;
    loop::TargetId target = 0;
    std::unique_ptr<DeviceList> list;
    std::shared_ptr<vdev::VirtualDevice> keyboard;
    int firstScans = 0;
    int broughtToFront = 0;
    DeviceWatcher watcher{backend};  // last: stopped before the rest goes
};

TEST_F(DeviceListTest, WithoutDevicesTheHiddenMouseAndKeyboardPagesExist) {
    // The mouse and keyboard rows' pages are made at start, hidden.
    ASSERT_EQ(list->Pages().size(), 2u);
    const auto mice = list->PagesOfKind(device_kind::kMouse);
    ASSERT_EQ(mice.size(), 1u);
    EXPECT_EQ(mice[0]->KindName(), "mouse");
    EXPECT_EQ(mice[0]->OptionIndex(), 0);
    EXPECT_NE(mice[0]->KeyButton(10), nullptr);  // built from the skin's mouse layout
    EXPECT_FALSE(list->EntryOf(mice[0])->IsVisible());
    COvantisUSBDevice* page = KeyboardPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->KindName(), "keyboard");
    EXPECT_EQ(page->OptionIndex(), 1);
    // The start-time keyboard page already carries the protocol slot's interface, which is how an
    // arrival there can find it.
    EXPECT_TRUE(page->Identity().SameInterface(SupportedInterfaces()[kProtocolSlot]));
    EXPECT_NE(page->KeyButton(0), nullptr);  // built from the skin's keyboard layout
    CDeviceOptionUI* entry = list->EntryOf(page);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(page->OptionEntry(), entry);
    EXPECT_EQ(entry->DeviceName(), "keyboard");
    EXPECT_EQ(entry->IconStem(), "kb");

    StartWatcher();
    // With the watcher running and no device, nothing is visible or current, the notice shows and
    // the window was never raised.
    ui.loop.RunPending();
    EXPECT_EQ(list->VisibleEntryCount(), 0);
    EXPECT_EQ(list->CurrentDevice(), nullptr);
    EXPECT_TRUE(NoDeviceShown());
    EXPECT_EQ(broughtToFront, 0);
}

TEST_F(DeviceListTest, PluggingOpensTheProtocolShowsTheEntryAndAttachesTheInput) {
    StartWatcher();
    Plug();
    COvantisUSBDevice* page = KeyboardPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(list->Pages().size(), 2u);  // the keyboard and the hidden mouse
    EXPECT_TRUE(page->CommandProtocol().IsOpen());
    EXPECT_TRUE(page->CommandProtocol().WiredChannel().IsOpen());
    // Opened over the cable, not through a receiver.
    EXPECT_FALSE(page->CommandProtocol().ReceiverMode());
    EXPECT_TRUE(page->EventProtocol().WiredChannel().IsOpen());

    CDeviceOptionUI* entry = list->EntryOf(page);
    EXPECT_TRUE(entry->IsVisible());
    EXPECT_TRUE(entry->IsSelectedEntry());
    EXPECT_EQ(list->CurrentDevice(), page);
    EXPECT_FALSE(NoDeviceShown());
    auto* tabs = ui.Find<ui::CTabLayoutUI>("device_switch");
    EXPECT_EQ(tabs->GetItemAt(tabs->GetCurSel()), page);
    EXPECT_FALSE(page->SyncLighting());
    EXPECT_EQ(broughtToFront, 2);  // every arrival
}

TEST_F(DeviceListTest, TheConnectTimerReadsTheKeyboard) {
    StartWatcher();
    Plug();
    COvantisKeyboardDevice* page = dynamic_cast<COvantisKeyboardDevice*>(KeyboardPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Received(0x03));  // the attach itself reads nothing
    // Lets the entry's connect timer fire, 10 ms past its delay.
    ui::testing::Wait(ui.loop, CDeviceOptionUI::kConnectDelayMs + 10);
    EXPECT_TRUE(Received(0x03));
    EXPECT_TRUE(page->LightThreadRunning());
    // Once only: later light refreshes read no device info again.
    const auto first = Commands();
    ui::testing::Wait(ui.loop, 100);
    const auto later = Commands();
    // The count of 0x03 requests must not grow between the two snapshots.
    EXPECT_EQ(std::count(later.begin(), later.end(), 0x03),
              std::count(first.begin(), first.end(), 0x03));
}

// The pad has no battery, yet its power block names the phone on its
// charger: the entry reads it and the power display shows the phone.
TEST_F(DeviceListTest, AMousePadsPowerBlockIsReadForItsPhoneThoughItHasNoBattery) {
    StartWatcher();
    // A mouse pad whose phone value is 2; the wait below expects that value in element 5 of the
    // power status.
    std::shared_ptr<vdev::VirtualDevice> pad = bus.Plug("pad", vdev::MakeMousePad({.phone = 2}));
    ASSERT_TRUE(PumpUntil([&] { return !list->PagesOfKind(device_kind::kMousePad).empty(); }));
    auto* page =
        dynamic_cast<COvantisMousePadDevice*>(list->PagesOfKind(device_kind::kMousePad)[0]);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->HasBattery());
    EXPECT_EQ(page->KindName(), "MousePad");
    EXPECT_NE(page->LightButton(14), nullptr);  // built from the skin's pad layout
    // advance is true because the power read runs on the fake clock's timer.
    ASSERT_TRUE(PumpUntil([&] { return page->PowerStatus()[5] == 2; }, true));
    auto* power = dynamic_cast<CMpDevicePowerUI*>(page->PowerControl());
    ASSERT_NE(power, nullptr);
    ui::CControlUI* phone = power->FindSubControl("device_phone_type");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->GetBkImage(), "file='power/Phone_type_samsung.svg'");
    EXPECT_TRUE(phone->IsVisible());
    // While a phone shows, the battery layout stays hidden.
    EXPECT_FALSE(power->FindSubControl("device_power_Layout")->IsVisible());

    // Another phone laid on the charger shows at the next read.
    Json::Value action(Json::objectValue);
    action["action"] = "phone";
    action["type"] = "iphone";
    std::string error;
    ASSERT_TRUE(pad->Act(action, error)) << error;
    // One power period plus 10 ms gives the periodic read one chance to see the new phone.
    ui::testing::Wait(ui.loop, CDeviceOptionUI::kPowerPeriodMs + 10);
    EXPECT_EQ(page->PowerStatus()[5], 1);
    EXPECT_EQ(phone->GetBkImage(), "file='power/Phone_type_iphone.svg'");
}

TEST_F(DeviceListTest, UnpluggingHidesTheEntryKeepsThePageAndReplugReusesIt) {
    StartWatcher();
    Plug();
    COvantisUSBDevice* page = KeyboardPage();
    ASSERT_NE(page, nullptr);
    // The connect timer runs before the unplug so the light thread is active and has to end with
    // the channel.
    ui::testing::Wait(ui.loop, CDeviceOptionUI::kConnectDelayMs + 10);

    const int arrivals = broughtToFront;
    Unplug();
    EXPECT_EQ(broughtToFront, arrivals);  // leaving raises nothing
    EXPECT_EQ(KeyboardPage(), page);
    EXPECT_FALSE(page->CommandProtocol().IsOpen());
    EXPECT_FALSE(page->CommandProtocol().WiredChannel().IsOpen());
    EXPECT_FALSE(page->EventProtocol().WiredChannel().IsOpen());
    EXPECT_FALSE(list->EntryOf(page)->IsVisible());
    EXPECT_EQ(list->CurrentDevice(), nullptr);
    EXPECT_TRUE(NoDeviceShown());
    EXPECT_EQ(ui.Find<ui::CTabLayoutUI>("device_switch")->GetCurSel(), 0);
    ui::testing::Wait(ui.loop, 100);  // the light timer ends with the channel

    Plug();
    EXPECT_EQ(list->Pages().size(), 2u);  // the keyboard and the hidden mouse
    // Replugging reuses the very same page object, not a new one.
    EXPECT_EQ(KeyboardPage(), page);
    EXPECT_TRUE(page->CommandProtocol().IsOpen());
    EXPECT_TRUE(list->EntryOf(page)->IsVisible());
    EXPECT_EQ(list->CurrentDevice(), page);
    EXPECT_FALSE(NoDeviceShown());
    ui::testing::Wait(ui.loop, CDeviceOptionUI::kConnectDelayMs + 10);
    // After replug the connect timer reads the keyboard again.
    EXPECT_TRUE(Received(0x03));
}

TEST_F(DeviceListTest, DeviceOptionMessageDropsAndShowsTheEntry) {
    StartWatcher();
    Plug();
    const int index = list->EntryOf(KeyboardPage())->OptionIndex();
    // lParam 0 hides the entry and 1 shows and selects it. An index with no entry, like 99,
    // changes nothing.
    list->OnDeviceOption(index, 0);
    EXPECT_EQ(list->VisibleEntryCount(), 0);
    EXPECT_TRUE(NoDeviceShown());
    list->OnDeviceOption(index, 1);
    EXPECT_EQ(list->CurrentDevice(), KeyboardPage());
    EXPECT_FALSE(NoDeviceShown());
    list->OnDeviceOption(99, 1);  // no such entry: nothing
    EXPECT_EQ(list->VisibleEntryCount(), 1);
}

TEST(DeviceIconStemTest, KindsAndVariantsChooseTheIcons) {
    struct Case {
        uint16_t kind, variant;
        std::string_view stem;
    };
    // Kind 3 is the only one here whose variant changes the stem. Kinds 4 and 7 share one stem,
    // and unlisted kinds 0 and 9 fall back to "unknow".
    for (const Case& c :
         {Case{1, 0, "kb"}, Case{2, 0, "ms"}, Case{3, 0, "hard_mp"}, Case{3, 1, "soft_mp"},
          Case{4, 0, "hd"}, Case{7, 0, "hd"}, Case{9, 0, "unknow"}, Case{0, 0, "unknow"}}) {
        EXPECT_EQ(DeviceIconStem(c.kind, c.variant), c.stem) << c.kind << "/" << c.variant;
    }
}

}  // namespace
}  // namespace halvorn
