// The device API over a private bus: the main window with a virtual keyboard
// and mouse, its devices served at /org/halvorn/Device/devices, and another
// connection calling them as a client program would. Each change is compared
// with the same change made in the window's panel; each bad argument is
// answered with an error naming it while the keyboard and the files stay as
// they were.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/device_api.h"
#include "app/device_option.h"
#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/picture_controls.h"
#include "dbus_support.h"
#include "device/supported_interfaces.h"
#include "models/keyboard_device.h"
#include "models/lighting/led_entry.h"
#include "panels/light/light_control_ui.h"
#include "panels/light/light_names.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ipc/device_api.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/ui_context.h"
#include "profile/macro_store.h"
#include "tests/support/emulator_identifiers.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"
#include "tools/vdev/headset_firmware.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/keyboard_layout.h"
#include "tools/vdev/mouse_firmware.h"
#include "tools/vdev/mousepad_firmware.h"
#include "tools/vdev/virtual_bus.h"

#include "device_api_fixture.h"

namespace halvorn::ipc::dbus_test {
namespace {

TEST_F(DeviceApiTest, TheKeyboardIsAnObjectWithItsSettings) {
    const QDBusMessage reply = Call(QString::fromUtf8(kDevicesPath.data()),
                                    "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    // The error text is streamed into the failure message, so a refused call shows the service's
    // own explanation rather than only a wrong message type.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    using Managed = QMap<QDBusObjectPath, QMap<QString, QVariantMap>>;
    // Both levels of the nested map are registered with Qt's D-Bus type system; without this,
    // qdbus_cast could not turn the reply's object → interface → property structure into Managed.
    qDBusRegisterMetaType<QMap<QString, QVariantMap>>();
    qDBusRegisterMetaType<Managed>();
    // GetManagedObjects answers with a single argument holding the whole tree, so only the front
    // argument is converted.
    const Managed managed = qdbus_cast<Managed>(reply.arguments().front());
    // Only the keyboard is plugged when the test starts, so exactly one object is listed.
    ASSERT_EQ(managed.size(), 1);
    ASSERT_TRUE(managed.contains(QDBusObjectPath(kKeyboardPath)));
    // Reading a const QMap with [] yields an empty map for a missing key, so a missing interface
    // makes the property checks below fail rather than crash.
    const QVariantMap device = managed[QDBusObjectPath(kKeyboardPath)][kDeviceIface];
    EXPECT_EQ(device["Kind"].toString(), "keyboard");
    EXPECT_EQ(device["Connection"].toString(), "cable");
    EXPECT_EQ(device["Profiles"].toStringList(), QStringList{"profile1"});
    EXPECT_EQ(device["CurrentProfile"].toString(), "profile1");
    EXPECT_TRUE(device["Effects"].toStringList().contains("static"));
    // The served value is compared with the page's own reading, not with a fixed number, so it
    // holds for any firmware the virtual keyboard reports.
    EXPECT_EQ(device["FirmwareVersion"].toUInt(), page->FirmwareVersion());
    // The cabled keyboard reports -1 for Battery.
    EXPECT_EQ(device["Battery"].toInt(), -1);
    // The keyboard carries the Keyboard1 interface beside the common one; the mouse test checks
    // that the mouse lacks it.
    EXPECT_TRUE(managed[QDBusObjectPath(kKeyboardPath)].contains("org.halvorn.Device.Keyboard1"));
    // The client saw it come.
    EXPECT_FALSE(added.caught.empty());

    // The page's light record is the reference that the served Brightness and Colour must match.
    const LightModeRecord record = page->GetLightInfo();
    EXPECT_EQ(Property("Brightness").toInt(), record.light);
    // ColourText writes the three channels as lowercase hex after '#': 16, 192, 240 becomes
    // "#10c0f0", as asserted further down.
    EXPECT_EQ(Property("Colour").toString().toStdString(),
              ColourText(record.red, record.green, record.blue));
    // KeyCount is 170; key 170 is therefore one past the last key and is refused by SetKeyColour
    // in the bad-argument cases.
    EXPECT_EQ(Property("KeyCount", "org.halvorn.Device.Keyboard1").toInt(), 170);

    // Properties change only through the methods.
    const QDBusMessage set =
        Call(kKeyboardPath, "org.freedesktop.DBus.Properties", "Set",
             {kDeviceIface, "Brightness", QVariant::fromValue(QDBusVariant(2))});
    // Properties.Set is answered with the read-only error name, so a client can change Brightness
    // only through SetBrightness.
    EXPECT_EQ(set.errorName().toStdString(), api_error::kReadOnly);
}

// The same change through the API and through the panel leaves the same
// settings block in the keyboard and the same light record in the page; the
// panel shows what the API set, and the clients are told.
TEST_F(DeviceApiTest, LightingChangesLandAsThePanelsDo) {
    // The window is laid out before each simulated input here and again after the effect is
    // picked, so the controls the inputs address are placed as the user would see them.
    window->PaintManager().Layout();
    // The user: static, brightness 2, colour 16/192/240 typed into the boxes.
    ASSERT_TRUE(ui::testing::PickComboItem(Control<ui::CComboUI>(light::control::kModeCombo),
                                           EffectIndex("static")));
    window->PaintManager().Layout();
    ASSERT_TRUE(
        ui::testing::MoveSlider(Control<ui::CSliderUI>(light::control::kBrightnessSlider), 2));
    // One value per channel, in red, green, blue order, matching the three colour edits.
    const std::array<int, 3> rgb{16, 192, 240};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        auto& edit = Control<ui::CControlUI>(light::control::kColourEdits[channel]);
        // The box is emptied first so the typed digits replace the old value instead of being
        // appended to it.
        edit.SetText("");
        ASSERT_TRUE(ui::testing::TypeText(edit, std::to_string(rgb[channel])));
        // Leave moves focus off the box, as a user tabbing away would, before the next channel is
        // typed.
        ASSERT_TRUE(ui::testing::Leave(edit));
    }
    // The keyboard's settings block and the page's record after the panel changes; the API must
    // reproduce both exactly.
    const std::vector<uint8_t> byPanel = Settings();
    const LightModeRecord recordByPanel = page->GetLightInfo();
    ASSERT_EQ(recordByPanel.light, 2);
    // 16, 192 and 240 are 0x10, 0xc0 and 0xf0, hence "#10c0f0".
    ASSERT_EQ(ColourText(recordByPanel.red, recordByPanel.green, recordByPanel.blue), "#10c0f0");
    // The window's changes reach the clients too.
    ASSERT_TRUE(recorder->RunUntil([&] { return LastChange("Colour") == "#10c0f0"; }));

    // Elsewhere, then the same values through the API.
    for (const auto& [method, value] : std::vector<std::pair<QString, QVariant>>{
             {"SetEffect", "breathing"}, {"SetBrightness", 4}, {"SetColour", "#000000"}}) {
        // The keyboard is first moved to other values, so that the second round really writes
        // something instead of leaving the panel's state in place.
        ASSERT_EQ(CallDevice(method, {value}).type(), QDBusMessage::ReplyMessage);
    }
    // Without this difference, the equality checked after the second round would prove nothing.
    ASSERT_NE(Settings(), byPanel);
    for (const auto& [method, value] : std::vector<std::pair<QString, QVariant>>{
             {"SetEffect", "static"}, {"SetBrightness", 2}, {"SetColour", "#10c0f0"}}) {
        const QDBusMessage reply = CallDevice(method, {value});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // mid(3) drops the "Set" prefix: "SetEffect" gives "Effect", "SetBrightness" gives
        // "Brightness", "SetColour" gives "Colour", the property whose PropertiesChanged is
        // awaited.
        const QString property = method.mid(3);
        EXPECT_TRUE(recorder->RunUntil([&] { return LastChange(property) == value; }))
            << "no PropertiesChanged for " << property.toStdString();
    }
    // The API's three calls leave the same bytes in the keyboard as the panel's clicks and typing.
    EXPECT_EQ(Settings(), byPanel);
    EXPECT_EQ(page->GetLightInfo(), recordByPanel);
    // The light panel is expected to be a CLightControlUI; a null here means the page shows
    // another kind of panel.
    auto* panel = dynamic_cast<CLightControlUI*>(page->LightPanel());
    ASSERT_NE(panel, nullptr);
    // The panel's controls follow what the API set, not only the stored record.
    EXPECT_EQ(panel->GetSelectedMode(), EffectIndex("static"));
    EXPECT_EQ(panel->GetBrightness(), 2);
    // Channel 1 is green, which was typed as 192.
    EXPECT_EQ(panel->GetColourText(1), "192");
    EXPECT_EQ(Property("Effect").toString(), "static");
}

TEST_F(DeviceApiTest, ProfilesAreManagedAsInThePanel) {
    // AddProfile replies with the new profile's name; next to "profile1" it is "profile2".
    const QDBusMessage added = CallDevice("AddProfile");
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    EXPECT_EQ(added.arguments().front().toString(), "profile2");
    // The window's profile combo grows as well, so the API and the window share one list.
    EXPECT_EQ(Control<ui::CComboUI>("device_profile_combo").GetCount(), 2);

    // The second profile gets another effect; the first keeps its own.
    ASSERT_EQ(CallDevice("SelectProfile", {"profile2"}).type(), QDBusMessage::ReplyMessage);
    // After SelectProfile the following SetEffect and RenameProfile act on profile2, while
    // profile1 keeps its own settings.
    EXPECT_EQ(Property("CurrentProfile").toString(), "profile2");
    ASSERT_EQ(CallDevice("SetEffect", {"static"}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(CallDevice("RenameProfile", {"Games"}).type(), QDBusMessage::ReplyMessage);
    // RenameProfile renames the current profile in place; its position in the list stays the same.
    EXPECT_EQ(Property("Profiles").toStringList(), (QStringList{"profile1", "Games"}));

    // data.Path() is the test's own data folder, so exported and imported files stay inside it.
    const fs::path exported = data.Path() / "games.json";
    ASSERT_EQ(CallDevice("ExportProfile", {QString::fromStdString(exported.string())}).type(),
              QDBusMessage::ReplyMessage);
    // ExportProfile writes to the absolute path it is given.
    ASSERT_TRUE(fs::is_regular_file(exported));
    const QDBusMessage imported =
        CallDevice("ImportProfile", {QString::fromStdString(exported.string())});
    ASSERT_EQ(imported.type(), QDBusMessage::ReplyMessage) << imported.errorMessage().toStdString();
    // Named after the file, apart from the profile it came from.
    EXPECT_EQ(imported.arguments().front().toString(), "games(1)");

    ASSERT_EQ(CallDevice("SelectProfile", {"profile1"}).type(), QDBusMessage::ReplyMessage);
    // Switching back shows that the static effect was stored only in the renamed profile.
    EXPECT_NE(Property("Effect").toString(), "static");
    ASSERT_EQ(CallDevice("SelectProfile", {"Games"}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Property("Effect").toString(), "static");
    // Byte 1 of the keyboard's settings block is expected to hold the code of the static effect
    // from the page's effect list, so selecting Games writes its effect to the keyboard as well as
    // to the page.
    EXPECT_EQ(Settings().at(1),
              page->EffectList()[static_cast<std::size_t>(EffectIndex("static"))].code);

    // ResetProfile keeps the current profile and its name but drops the static effect set on it.
    ASSERT_EQ(CallDevice("ResetProfile").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Property("CurrentProfile").toString(), "Games");
    EXPECT_NE(Property("Effect").toString(), "static");
    // DeleteProfile removes the current profile, Games, leaving profile1 and the imported copy in
    // their order.
    ASSERT_EQ(CallDevice("DeleteProfile").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Property("Profiles").toStringList(), (QStringList{"profile1", "games(1)"}));
    // CopyProfile adds a third entry; its name is not checked, only the count.
    ASSERT_EQ(CallDevice("CopyProfile").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Property("Profiles").toStringList().size(), 3);
    // The client is told of the new list through PropertiesChanged as well.
    EXPECT_TRUE(
        recorder->RunUntil([&] { return LastChange("Profiles").toStringList().size() == 3; }));
}

// A key's function and a macro, as the key page and the macro editor give
// them: the key table and the macro block reach the keyboard.
TEST_F(DeviceApiTest, KeysAndMacrosReachTheKeyboard) {
    const QString keys = "org.halvorn.Device.Keys1";
    const QString macros = "org.halvorn.Device.Macros1";
    // Key number 64 is looked up in the factory matrix to find where it sits in the keyboard's key
    // table.
    constexpr int kKey = 64;
    int position = -1;
    const auto& matrix = vdev::FactoryMatrix();
    // The loop stops at the first position whose entry is 64; position stays -1 if no entry is 64,
    // which the next assert catches.
    for (std::size_t q = 0; q < matrix.size() && position < 0; ++q) {
        if (matrix[q] == kKey) position = static_cast<int>(q);
    }
    ASSERT_GE(position, 0);
    // The key table holds three bytes per position, so position p is read at 3p, 3p+1 and 3p+2;
    // position 10 would be bytes 30 to 32.
    const auto codeInKeyboard = [&] {
        return keyboard->WithFirmware([&](vdev::Firmware& fw) {
            // The cast assumes the plugged keyboard runs KeyboardFirmware; WithFirmware hands the
            // lambda the device's firmware and returns what it returns.
            const auto& table = static_cast<vdev::KeyboardFirmware&>(fw).KeyTable();
            const auto at = static_cast<std::size_t>(3 * position);
            return KeyCodeText({table.at(at), table.at(at + 1), table.at(at + 2)});
        });
    };
    // The factory code is kept so that assigning "default" at the end can be checked against it.
    const std::string factory = codeInKeyboard();

    // B (usage 5) without a modifier.
    QDBusMessage reply = Call(kKeyboardPath, keys, "AssignKey", {kKey, "20:00:05"});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // One assignment is checked in three places: the keyboard's key table, the served Assignments
    // list indexed by key number, and the page's own key record.
    EXPECT_EQ(codeInKeyboard(), "20:00:05");
    EXPECT_EQ(Property("Assignments", keys).toStringList().at(kKey), "20:00:05");
    EXPECT_EQ(KeyCodeText(page->GetKeyAssignment(kKey)->assignment), "20:00:05");
    EXPECT_TRUE(recorder->RunUntil([&] {
        const QStringList now = LastChange("Assignments").toStringList();
        // The size check comes first so that a shorter list cannot be indexed past its end.
        return now.size() > kKey && now[kKey] == "20:00:05";
    }));

    // A macro made elsewhere, imported, given to the key, exported again.
    const fs::path elsewhere = data.Path() / "elsewhere";
    // A separate MacroStore in its own folder plays the part of another program, so the macro
    // reaches the window only through ImportMacro.
    fs::create_directories(elsewhere);
    MacroStore store(elsewhere);
    // Add creates slot 0, which Save and Export then address.
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    ASSERT_EQ(store.Save(0, {{MacroAction::kDown, kMacroKey, 4, 20},
                             {MacroAction::kUp, kMacroKey, 4, 20}}),
              MacroResult::kDone);
    const fs::path file = data.Path() / "typed-a.mac";
    ASSERT_EQ(store.Export(0, file), MacroResult::kDone);
    // ImportMacro replies with the name the window gave the macro; that name, not the file name,
    // is what AssignMacro takes.
    reply = Call(kKeyboardPath, macros, "ImportMacro", {QString::fromStdString(file.string())});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString name = reply.arguments().front().toString();
    // The imported macro is the only one listed.
    EXPECT_EQ(Property("Macros", macros).toStringList(), QStringList{name});
    reply = Call(kKeyboardPath, keys, "AssignMacro", {kKey, name});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // With a macro assigned, the key table at that position reads "70:00:00".
    EXPECT_EQ(codeInKeyboard(), "70:00:00");
    const std::vector<uint8_t> block = keyboard->WithFirmware(
        [](vdev::Firmware& fw) { return static_cast<vdev::KeyboardFirmware&>(fw).MacroMemory(); });
    // Some byte of the keyboard's macro memory is no longer zero, so the macro itself was written
    // to the device, not only the key's code.
    EXPECT_TRUE(std::any_of(block.begin(), block.end(), [](uint8_t b) { return b != 0; }));
    const fs::path back = data.Path() / "back.mac";
    reply =
        Call(kKeyboardPath, macros, "ExportMacro", {name, QString::fromStdString(back.string())});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // ExportMacro writes a new file at the given absolute path.
    EXPECT_TRUE(fs::is_regular_file(back));

    // "default" gives the key its factory code back, the one read before any change.
    reply = Call(kKeyboardPath, keys, "AssignKey", {kKey, "default"});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(codeInKeyboard(), factory);
}

// A key's own colour, as the colour picked and the key clicked on the
// lighting page give it: only in the custom-keys effect.
TEST_F(DeviceApiTest, AKeyTakesItsOwnColourInTheCustomKeysEffect) {
    const QString keyboardIface = "org.halvorn.Device.Keyboard1";
    // Outside the custom-keys effect, a key colour is refused with the refused error, not the
    // invalid-argument one; the argument itself is valid.
    QDBusMessage reply = Call(kKeyboardPath, keyboardIface, "SetKeyColour", {5, "#00ff00"});
    EXPECT_EQ(reply.errorName().toStdString(), api_error::kRefused);
    // Once the effect is custom_keys, the same call is accepted.
    ASSERT_EQ(CallDevice("SetEffect", {"custom_keys"}).type(), QDBusMessage::ReplyMessage);
    reply = Call(kKeyboardPath, keyboardIface, "SetKeyColour", {5, "#00ff00"});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // A reference dynamic_cast throws if the page is not a keyboard page, failing the test there.
    auto& keyboardPage = dynamic_cast<COvantisKeyboardDevice&>(*page);
    const LightModeRecord record = page->GetLightInfo();
    // The colours are read from the profile for the record's custom group, one entry per key
    // light; entry 5 is the key that was set.
    const auto colours =
        keyboardPage.Profile().GetCustomLightColors(record.customGroup, lighting::kKeyLightCount);
    ASSERT_GT(colours.size(), 5u);
    // "#00ff00" is stored as green 0xff and red 0, marked bright.
    EXPECT_EQ(colours[5].green, 0xff);
    EXPECT_EQ(colours[5].red, 0);
    EXPECT_EQ(colours[5].isBright, 1);
    // The device's Colour property reads the key colour just set.
    EXPECT_EQ(Property("Colour").toString(), "#00ff00");
}

// The keyboard changes by itself (a factory reset asks the program to read it
// again): the clients hear of it, as of the window's and their own changes.
TEST_F(DeviceApiTest, TheKeyboardsOwnChangeIsTold) {
    ASSERT_EQ(CallDevice("SetEffect", {"static"}).type(), QDBusMessage::ReplyMessage);
    // The notification for the known effect is awaited before the caught changes are cleared, so a
    // late copy of it cannot satisfy the wait after the reset.
    ASSERT_TRUE(recorder->RunUntil([&] { return LastChange("Effect") == "static"; }));
    changes.caught.clear();
    // Reset makes the virtual keyboard change by itself, with no call from the window or a client.
    ASSERT_TRUE(bus.Reset("keyboard"));
    ASSERT_TRUE(recorder->RunUntil([&] {
        const QVariant effect = LastChange("Effect");
        // isValid rules out the case where no Effect change has been caught since the clear.
        return effect.isValid() && effect != "static";
    })) << "no PropertiesChanged after the keyboard's reset";
    // The last notified value matches what a fresh Get reads, so clients are not left with a stale
    // effect.
    EXPECT_EQ(LastChange("Effect"), Property("Effect"));
}

// The mouse joins through the same seam: its object, its lighting written as
// its panel writes it, its keys and macros; no keyboard interface.
TEST_F(DeviceApiTest, TheMouseIsServedTheSameWay) {
    // The mouse is plugged while the window runs; its object is expected under the devices path by
    // its bus name.
    auto mouse = bus.Plug("mouse", vdev::MakeMouse());
    const QString path = "/org/halvorn/Device/devices/mouse";
    // The API's object list is polled until it serves "mouse", since the page must first read the
    // device.
    ASSERT_TRUE(recorder->RunUntil([&] {
        for (const ApiObject& object : api->Objects()) {
            if (object.name == "mouse") return true;
        }
        return false;
    })) << "the mouse did not come";
    // get returns an invalid QVariant when the reply carries no argument, as for an error; that is
    // how the missing Keyboard1 property is detected.
    const auto get = [&](const QString& interface, const QString& name) {
        const QDBusMessage reply =
            Call(path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        // Properties.Get wraps the value in a QDBusVariant, which is unwrapped before conversion.
        return reply.arguments().isEmpty()
                   ? QVariant()
                   : reply.arguments().front().value<QDBusVariant>().variant();
    };
    EXPECT_EQ(get(kDeviceIface, "Kind").toString(), "mouse");
    EXPECT_EQ(get(kDeviceIface, "Connection").toString(), "cable");
    EXPECT_FALSE(get("org.halvorn.Device.Keys1", "Assignments").toStringList().isEmpty());
    // The mouse has no Keyboard1 interface, so KeyCount comes back invalid.
    EXPECT_FALSE(get("org.halvorn.Device.Keyboard1", "KeyCount").isValid());
    const QStringList effects = get(kDeviceIface, "Effects").toStringList();
    ASSERT_FALSE(effects.isEmpty());
    // The last listed effect is used, so any effect the mouse offers must be settable by its API
    // name.
    const QString last = effects.back();
    const QDBusMessage reply = Call(path, kDeviceIface, "SetEffect", {last});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(get(kDeviceIface, "Effect").toString(), last);
    // Both devices are listed; each has its own object.
    EXPECT_EQ(Property("Kind").toString(), "keyboard");
}

// The headset and the mouse pad join through the same seam: their objects
// carry the common properties (and the pad its phone), and an effect and a brightness set through
// the API leave the same settings block in the device as the same values
// picked in the page's lighting panel.
TEST_F(DeviceApiTest, TheHeadsetAndThePadTakeLightingAsTheirPanelsDo) {
    // Each case pairs a device name and kind with its firmware factory, a reader for its settings
    // memory, and the Phone text expected.
    struct Case {
        std::string name;
        uint16_t kind;
        std::function<std::unique_ptr<vdev::Firmware>()> make;
        std::function<std::vector<uint8_t>(vdev::Firmware&)> settings;
        QString phone;  // empty: no charger
    };
    const std::vector<Case> cases = {
        {"headset", device_kind::kHeadset, [] { return vdev::MakeHeadset(); },
         [](vdev::Firmware& fw) {
             return static_cast<vdev::HeadsetFirmware&>(fw).SettingsMemory();
         },
         ""},
        {"mousepad", device_kind::kMousePad, [] { return vdev::MakeMousePad({.phone = 2}); },
         [](vdev::Firmware& fw) {
             return static_cast<vdev::MousePadFirmware&>(fw).SettingsMemory();
         },
         "samsung"},
    };
    // SCOPED_TRACE labels failures with the case name; an ASSERT failing inside the loop ends the
    // whole test, including the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // device holds the plugged device for this iteration; the settings reader below reads its
        // firmware.
        auto device = bus.Plug(c.name, c.make());
        const QString path = "/org/halvorn/Device/devices/" + QString::fromStdString(c.name);
        COvantisUSBDevice* served = nullptr;
        // The wait needs both a ready page, with an open command channel and a filled effect list,
        // for the panel steps, and a served object for the API calls; if several pages of the kind
        // qualify, the last one is used.
        ASSERT_TRUE(recorder->RunUntil([&] {
            for (COvantisUSBDevice* p : window->Devices()->PagesOfKind(c.kind)) {
                if (p->CommandProtocol().IsOpen() && !p->EffectList().empty()) served = p;
            }
            if (served == nullptr) return false;
            for (const ApiObject& object : api->Objects()) {
                if (object.name == c.name) return true;
            }
            return false;
        })) << "the device did not come";
        // Unlike the mouse test's get, this one records a failure for any error reply, since every
        // property asked for must exist.
        const auto get = [&](const QString& name) {
            const QDBusMessage reply =
                Call(path, "org.freedesktop.DBus.Properties", "Get", {kDeviceIface, name});
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
            return reply.arguments().isEmpty()
                       ? QVariant()
                       : reply.arguments().front().value<QDBusVariant>().variant();
        };
        const auto settings = [&] { return device->WithFirmware(c.settings); };
        // DeviceKindName gives the Kind text expected for the case's kind.
        EXPECT_EQ(get("Kind").toString().toStdString(), DeviceKindName(c.kind));
        EXPECT_EQ(get("Connection").toString(), "cable");
        EXPECT_EQ(get("FirmwareVersion").toUInt(), served->FirmwareVersion());
        EXPECT_FALSE(get("Profiles").toStringList().isEmpty());
        // The pad tells which phone lies on its charger once it has read its power block.
        const auto phone = [&] {
            // The headset has no MousePad1 interface; its reply carries no value, so phone()
            // returns an empty string.
            const QDBusMessage reply = Call(path, "org.freedesktop.DBus.Properties", "Get",
                                            {"org.halvorn.Device.MousePad1", "Phone"});
            return reply.arguments().isEmpty()
                       ? QString()
                       : reply.arguments().front().value<QDBusVariant>().variant().toString();
        };
        if (c.phone.isEmpty()) {
            EXPECT_EQ(phone(), QString());
        } else {
            // The served objects are watched until Phone shows the expected text, so the D-Bus
            // read that follows sees the settled value.
            EXPECT_TRUE(recorder->RunUntil([&] {
                for (const ApiObject& object : api->Objects()) {
                    const auto pad = object.interfaces.find("org.halvorn.Device.MousePad1");
                    if (object.name == c.name && pad != object.interfaces.end() &&
                        pad->second.at("Phone") == ApiValue(c.phone.toStdString())) {
                        return true;
                    }
                }
                return false;
            }));
            EXPECT_EQ(phone(), c.phone);
        }
        const QStringList effects = get("Effects").toStringList();
        // Two effects are needed: the first for the detour, the second as the target that both the
        // panel and the API set.
        ASSERT_GE(effects.size(), 2);

        // The user picks the second effect and brightness 2 on the page.
        CDeviceOptionUI* entry = window->Devices()->EntryOf(served);
        ASSERT_NE(entry, nullptr);
        // The device's entry is selected in the window's device list so that its page and lighting
        // panel are the ones shown.
        window->Devices()->SelectOption(entry->OptionIndex(), true, true);
        window->PaintManager().Layout();
        int index = -1;
        // The combo is picked by the entry's position in the page's full effect list, matched
        // through the API name of a visible entry.
        for (std::size_t i = 0; i < served->EffectList().size(); ++i) {
            const EffectListEntry& effect = served->EffectList()[i];
            if (effect.visible && EffectApiName(effect.name) == effects[1].toStdString()) {
                index = static_cast<int>(i);
            }
        }
        // FindSubControl looks up the panel control by name; a null here means the page has no
        // such control of that type.
        auto* combo =
            dynamic_cast<ui::CComboUI*>(served->FindSubControl(light::control::kModeCombo));
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(ui::testing::PickComboItem(*combo, index));
        window->PaintManager().Layout();
        auto* slider =
            dynamic_cast<ui::CSliderUI*>(served->FindSubControl(light::control::kBrightnessSlider));
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(ui::testing::MoveSlider(*slider, 2));
        // The device's settings block and light record after the panel changes are the reference
        // for the API round below.
        const std::vector<uint8_t> byPanel = settings();
        const LightModeRecord recordByPanel = served->GetLightInfo();
        ASSERT_EQ(recordByPanel.light, 2);

        // Elsewhere, then the same values through the API.
        for (const auto& [method, value] : std::vector<std::pair<QString, QVariant>>{
                 {"SetEffect", effects[0]}, {"SetBrightness", 4}}) {
            const QDBusMessage reply = Call(path, kDeviceIface, method, {value});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        }
        // The detour must change the block, or matching it afterwards would prove nothing.
        ASSERT_NE(settings(), byPanel);
        for (const auto& [method, value] : std::vector<std::pair<QString, QVariant>>{
                 {"SetEffect", effects[1]}, {"SetBrightness", 2}}) {
            const QDBusMessage reply = Call(path, kDeviceIface, method, {value});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                << reply.errorMessage().toStdString();
        }
        // The API's two calls leave the same bytes in the device and the same record in the page
        // as the panel did.
        EXPECT_EQ(settings(), byPanel);
        EXPECT_EQ(served->GetLightInfo(), recordByPanel);
        EXPECT_EQ(get("Effect").toString(), effects[1]);
        EXPECT_EQ(get("Brightness").toInt(), 2);
        // A bad level is refused by name and changes nothing.
        const QDBusMessage bad = Call(path, kDeviceIface, "SetBrightness", {7});
        EXPECT_EQ(bad.errorName().toStdString(), api_error::kInvalidArgs);
        EXPECT_NE(bad.errorMessage().toStdString().find("level"), std::string::npos);
        EXPECT_EQ(settings(), byPanel);
    }
}

// Each bad argument is answered with an error that names it, and neither the
// keyboard nor any file has changed.
TEST_F(DeviceApiTest, BadArgumentsAreRefusedAndChangeNothing) {
    const fs::path folder = data.Path() / "folder";
    // An existing folder is used where a file is expected, and missing points inside a folder that
    // does not exist, so both import and export have a path that cannot be used.
    fs::create_directories(folder);
    const QString missing = QString::fromStdString((data.Path() / "none" / "x.json").string());
    struct Case {
        QString path;
        QString interface;
        QString method;
        QVariantList arguments;
        std::string error;
        // The error text must contain this word, so each refusal names the argument it objects to.
        std::string names;  // the text names the argument
    };
    const QString keyboardIface = "org.halvorn.Device.Keyboard1";
    const std::string invalid(api_error::kInvalidArgs);
    // Brightness 4 is accepted elsewhere while 5, -1, the text "3", no argument and two arguments
    // are refused; a 201-character name is refused; key 170 is one past the 170 keys; deleting the
    // only profile is refused, not invalid; an unknown method and an unknown object are answered
    // with their own error names.
    const std::vector<Case> cases = {
        {kKeyboardPath, kDeviceIface, "SetBrightness", {5}, invalid, "level"},
        {kKeyboardPath, kDeviceIface, "SetBrightness", {-1}, invalid, "level"},
        {kKeyboardPath, kDeviceIface, "SetBrightness", {"3"}, invalid, "level"},
        {kKeyboardPath, kDeviceIface, "SetBrightness", {}, invalid, "level"},
        {kKeyboardPath, kDeviceIface, "SetBrightness", {1, 2}, invalid, "argument"},
        {kKeyboardPath, kDeviceIface, "SetSpeed", {9}, invalid, "level"},
        {kKeyboardPath, kDeviceIface, "SetDirection", {2}, invalid, "direction"},
        {kKeyboardPath, kDeviceIface, "SetColour", {"red"}, invalid, "colour"},
        {kKeyboardPath, kDeviceIface, "SetColour", {"#12345g"}, invalid, "colour"},
        {kKeyboardPath, kDeviceIface, "SetEffect", {"no_such_effect"}, invalid, "effect"},
        {kKeyboardPath, kDeviceIface, "SetEffect", {"reserved"}, invalid, "effect"},
        {kKeyboardPath, kDeviceIface, "SetMultiColour", {1}, invalid, "on"},
        {kKeyboardPath, kDeviceIface, "SelectProfile", {"missing"}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {"a/b"}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {""}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {" x"}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {"x\ny"}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {".."}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "RenameProfile", {QString(201, 'a')}, invalid, "name"},
        {kKeyboardPath, kDeviceIface, "ImportProfile", {"relative.json"}, invalid, "path"},
        {kKeyboardPath, kDeviceIface, "ImportProfile", {missing}, invalid, "path"},
        {kKeyboardPath,
         kDeviceIface,
         "ImportProfile",
         {QString::fromStdString(folder.string())},
         invalid,
         "path"},
        {kKeyboardPath, kDeviceIface, "ExportProfile", {missing}, invalid, "path"},
        {kKeyboardPath,
         kDeviceIface,
         "ExportProfile",
         {QString::fromStdString(folder.string())},
         invalid,
         "path"},
        {kKeyboardPath, kDeviceIface, "ExportProfile", {"x.json"}, invalid, "path"},
        {kKeyboardPath,
         kDeviceIface,
         "DeleteProfile",
         {},
         std::string(api_error::kRefused),
         "last profile"},
        {kKeyboardPath, keyboardIface, "SetKeyColour", {170, "#ffffff"}, invalid, "key"},
        {kKeyboardPath, keyboardIface, "SetKeyColour", {3, "white"}, invalid, "colour"},
        {kKeyboardPath,
         kDeviceIface,
         "NoSuchMethod",
         {},
         std::string(api_error::kUnknownMethod),
         "NoSuchMethod"},
        {"/org/halvorn/Device/devices/toaster",
         kDeviceIface,
         "SetBrightness",
         {1},
         std::string(api_error::kUnknownObject),
         "toaster"},
    };
    // A profile file that is no profile.
    const fs::path notProfile = data.Path() / "not-a-profile.json";
    // The text has no closing brace, so the file exists but is no complete JSON document; the
    // temporary stream closes at the end of the statement, before any call reads it.
    std::ofstream(notProfile) << "{\"Device\": 5";
    // The keyboard's settings, its write count and the folder's listing are taken before any bad
    // call, to be compared at the end.
    const std::vector<uint8_t> settings = Settings();
    const auto writes = Writes();
    const auto files = Files(data.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path.toStdString());
        const QDBusMessage reply = Call(c.path, c.interface, c.method, c.arguments);
        // Every case must be answered with an error; a normal reply stops the test at that case.
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName().toStdString(), c.error);
        EXPECT_NE(reply.errorMessage().toStdString().find(c.names), std::string::npos)
            << reply.errorMessage().toStdString();
    }
    // The path is valid and the file exists, so the refusal comes from its content, with the
    // file-failed error rather than invalid-argument.
    const QDBusMessage broken =
        CallDevice("ImportProfile", {QString::fromStdString(notProfile.string())});
    EXPECT_EQ(broken.errorName().toStdString(), api_error::kFileFailed);
    const QDBusMessage notMacro = Call(kKeyboardPath, "org.halvorn.Device.Macros1", "ImportMacro",
                                       {QString::fromStdString(notProfile.string())});
    // The same file is refused as a macro too.
    EXPECT_EQ(notMacro.errorName().toStdString(), api_error::kFileFailed);
    EXPECT_EQ(Settings(), settings);
    EXPECT_EQ(Writes(), writes);
    // No bad call wrote to the keyboard or created, changed or removed a file in the data folder,
    // including the exports aimed at a folder or a missing path.
    EXPECT_EQ(Files(data.Path()), files);
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test
