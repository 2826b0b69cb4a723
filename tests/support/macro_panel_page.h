/*
 * Builds a headless window whose page is a RecordingDevice holding the skin's profile bar and
 * macro editor over two profiles. It wires the editor to test doubles: a stepping clock, recording
 * prompts and file dialogs, capture callbacks, a tick value, menu and name recorders, and the
 * page's own profile. The fixture registers itself as the manager's notifier and forwards each
 * notification to the panel together with the page. Tests drive the panel by clicks and direct
 * hook calls, then read back the macro store, the profile files under the temporary folder and the
 * calls the device recorded.
 */
#pragma once

// The macro editor of the skin on a keyboard page with two profiles, a
// recording device, prompts and file dialogs, routed as the main window
// routes the page shown.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/usb_device.h"
#include "panels/device_profile_ui.h"
#include "panels/macro/macro_action_row.h"
#include "panels/macro/macro_control_names.h"
#include "panels/macro/macro_control_ui.h"
#include "panels/register_panels.h"
#include "platform/fs/json_file.h"
#include "platform/hid/virtual_backend.h"
#include "platform/hid/virtual_hub.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "profile/keyboard_profiledata.h"
#include "tests/support/file_dialogs_double.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn::testing {

namespace fs = std::filesystem;
namespace name = macro::name;
using ui::testing::Click;
using ui::testing::RightClick;
using ui::testing::TypeText;

constexpr MacroAction kDown = MacroAction::kDown;
constexpr MacroAction kUp = MacroAction::kUp;
constexpr uint32_t kScanA = 0x1E;
constexpr uint32_t kScanB = 0x30;
// The macro-end capture kind, for passing to Key and Mouse.
constexpr int kEnd = input::capture_kind::kMacroEnd;

// A page with a profile of its own that notes what the panel asks of it.
class RecordingDevice : public COvantisUSBDevice {
public:
    // Each override appends a tag to `calls`, so a test can check which steps the panel took and
    // in what order. LoadProfile alone also does real work, rereading `profile` from its set path.
    explicit RecordingDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {}
    int LoadProfile() override {
        calls.push_back("load");
        profile.LoadProfile(profile.GetProfilePath());
        return 0;
    }
    int ApplyProfile() override {
        calls.push_back("apply");
        return 1;
    }
    void RefreshPage() override { calls.push_back("refresh"); }
    void LoadDefaults() override { calls.push_back("defaults"); }
    std::vector<int> CollectUsedMacros() override {
        calls.push_back("collect");
        // Reports macro 0 as used whatever the profile holds.
        return {0};
    }
    int WriteMacros(std::span<const int>) override {
        calls.push_back("macros");
        return macroResult;
    }
    // Records the table number, as in "keys 2", and returns tableResult so a test chooses what the
    // panel sees.
    int WriteCurrentKeyTable(int table) override {
        calls.push_back("keys " + std::to_string(table));
        return tableResult;
    }
    void SaveProfile() override { calls.push_back("save"); }

    CKeyboardProfiledata profile;
    int macroResult = 0;
    int tableResult = 1;
    std::vector<std::string> calls;
};

// A keyboard page with the skin's profile bar and macro editor over two
// profiles, routed as the main window routes the page shown.
class MacroPanelTest : public ::testing::Test, public ui::INotifyUI {
protected:
    void SetUp() override {
        // The Include sources below are paths under the skin folder, so that folder is set before
        // the window is built.
        ui.context.SetSkinFolder(ShippedSkin());
        RegisterPanelControls(ui.context.Factory());
        ui.context.Factory().Register(
            "RecordingDevice", [this] { return std::make_unique<RecordingDevice>(backend); });
        const std::string xml =
            "<Window><VerticalLayout><RecordingDevice name=\"page\"><VerticalLayout>"
            "<Include source=\"XML/CustomControlXML/DeviceProfile.xml\"/>"
            "<Include source=\"XML/CustomControlXML/MacroControl.xml\"/>"
            "</VerticalLayout></RecordingDevice></VerticalLayout></Window>";
        ASSERT_NE(ui.Show(xml, {760, 420}), nullptr) << ui.builder.Error();
        device = ui.Find<RecordingDevice>("page");
        profiles = ui.Find<CDeviceProfileUI>("DeviceProfileItem");
        panel = ui.Find<CMacroControlUI>("MacroControlItem");
        ASSERT_TRUE(device && profiles && panel);

        const fs::path defaults = SourceFolder() / "DefaultData" / "keyboard.Json";
        // Seeds the profile list from the shipped keyboard defaults and adds one profile. The
        // device's profile is then pointed at and loaded from that first profile's file, so panel
        // and page start from the same data.
        profiles->SetDeviceType(1);
        profiles->SetPaths(defaults, folder());
        profiles->InitProfileList();
        ASSERT_EQ(profiles->AddProfile(), ProfileResult::kDone);
        device->profile.SetDefaultProfilePath(defaults);
        device->profile.SetProfilePath(profiles->GetProfilePathAt(0));
        device->profile.LoadProfile(profiles->GetProfilePathAt(0));

        panel->SetDataFolder(folder());
        // Each call advances the clock by one millisecond, so every time stamp the panel takes is
        // distinct and increasing; the first is clockMs plus one.
        panel->SetClock([this] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(++clockMs));
        });
        panel->SetPrompts(&prompts);
        panel->SetFileDialogs(&dialogs);
        // Starting a capture records its kind and answers captureOk; stopping only counts.
        panel->SetCaptureControl(
            [this](int kind) {
                captures.push_back(kind);
                return captureOk;
            },
            [this] { ++stops; });
        panel->SetTickClock([this] { return tick; });
        panel->SetMenuOpener([this](std::string_view layout) { menus.emplace_back(layout); });
        panel->SetNamesHandler([this](const std::vector<std::string>& n) { names = n; });
        // Whatever device is passed in, the panel gets this page's profile.
        panel->SetProfileAccess(
            [this](COvantisUSBDevice&) -> CBasicProfiledata* { return &device->profile; });
        panel->LoadMacroList();
        // The manager keeps a pointer to this fixture, which is why TearDown removes it again.
        ui.manager.AddNotifier(this);
        ui.manager.Layout();
    }
    void TearDown() override { ui.manager.RemoveNotifier(this); }
    void Notify(ui::TNotifyUI& msg) override {
        if (panel != nullptr) panel->HandleNotify(msg, *device);
    }

    fs::path folder() const { return tmp.Path() / "keyboard"; }

    template <typename T = ui::CControlUI>
    T& Control(std::string_view controlName) {
        // Throws when the name is missing or the control is not a T, so a bad name fails the test
        // instead of dereferencing null.
        auto* c = dynamic_cast<T*>(panel->FindSubControl(controlName));
        if (c == nullptr) throw std::runtime_error("no control " + std::string(controlName));
        return *c;
    }
    bool ClickOn(std::string_view controlName) {
        // Lays out first so the control has current bounds for the simulated click.
        ui.manager.Layout();
        return Click(Control(controlName));
    }
    ui::CListUI& Actions() { return Control<ui::CListUI>(name::kActionList); }
    ui::CEditUI& DelayEdit(int row) {
        auto* edit = dynamic_cast<ui::CEditUI*>(
            Actions().GetItemAt(row)->FindSubControl(macro::kDelayEditName));
        if (edit == nullptr) throw std::runtime_error("no delay edit");
        return *edit;
    }

    void AddMacros(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(panel->AddMacro(device), MacroResult::kDone);
    }
    void Key(int kind, uint32_t message, uint32_t scanCode, uint32_t time) {
        // Hands a hook record straight to the panel, as a capture thread would, without any
        // capture running.
        panel->OnKeyboardHook(kind, message, {.scanCode = scanCode, .time = time});
    }
    void Mouse(int kind, uint32_t message, ui::Point at, uint32_t time = 0) {
        panel->OnMouseHook(kind, message, {.x = at.x, .y = at.y, .time = time});
    }
    std::vector<MacroEvent> Stored(int index) { return MacroStore(folder()).Read(index); }

    // The key list of profile `index`, as stored.
    std::vector<KeyAssignRecord> StoredKeys(int index) {
        CKeyboardProfiledata p;
        p.LoadProfile(profiles->GetProfilePathAt(index));
        return p.GetKeyList();
    }
    void StoreKeys(int index, const std::vector<std::pair<int, KeyCode>>& assignments) {
        CKeyboardProfiledata p;
        // Setting the path makes SaveProfile write this profile's own file. For profile 0 the
        // page's profile is reloaded afterwards so it sees the change.
        p.SetProfilePath(profiles->GetProfilePathAt(index));
        p.LoadProfile(profiles->GetProfilePathAt(index));
        std::vector<KeyAssignRecord> keys = p.GetKeyList();
        for (const auto& [key, code] : assignments) keys.at(key).assignment = code;
        p.SetKeyList(keys);
        ASSERT_TRUE(p.SaveProfile());
        if (index == 0) device->profile.LoadProfile(profiles->GetProfilePathAt(0));
    }

    test::TempDir tmp;
    NoDevices hub;
    // Declared after hub, which it is built from, and before ui, whose factory gives it to the
    // page; members are constructed in declaration order.
    hid::VirtualBackend backend{hub};
    ui::testing::HeadlessUi ui;
    RecordingPrompts prompts;
    test::RecordingFileDialogs dialogs;
    RecordingDevice* device = nullptr;
    CDeviceProfileUI* profiles = nullptr;
    CMacroControlUI* panel = nullptr;
    long long clockMs = 1715000000000;
    // The tick clock returns this value as it stands; tests change it between hook calls.
    uint32_t tick = 1000;
    // Set false to make the panel's capture start fail.
    bool captureOk = true;
    std::vector<int> captures;
    int stops = 0;
    std::vector<std::string> menus;
    std::vector<std::string> names;
};

}  // namespace halvorn::testing
