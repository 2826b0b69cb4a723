/*
 * Builds a device API test bed on the private session bus: this process takes the first-instance
 * endpoint, a main window is created over a virtual HID backend with the shipped skin and a
 * temporary user data folder, and a DeviceApi over that window is served on the endpoint. A
 * second, separately named connection plays the outside client, and its PropertiesChanged and
 * InterfacesAdded signals are collected. SetUp then plugs a virtual keyboard and turns the loop
 * until its page is ready. The helpers send calls from the client and turn the loop until the
 * window answers. They also read the virtual keyboard's memory and requests, and find controls and
 * effects on the current page. TearDown detaches things in the reverse order.
 */
#pragma once

// The device API tests' bus: the main window with a virtual keyboard, its
// devices served on a private session bus, and a client connection calling
// them as another program would. Devices of other kinds are plugged by the
// tests that need them.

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

namespace halvorn::ipc::dbus_test {

namespace fs = std::filesystem;

// Keeps every message delivered to its slot, in arrival order; the fixture uses one for property
// changes and one for added interfaces.
class SignalCatcher : public QObject {
    Q_OBJECT

public:
    std::vector<QDBusMessage> caught;

public Q_SLOTS:
    void OnSignal(const QDBusMessage& message) { caught.push_back(message); }
};

inline const QString kKeyboardPath = "/org/halvorn/Device/devices/keyboard";
inline const QString kDeviceIface = "org.halvorn.Device.Device1";

// Every file under `root` with its contents, to see that nothing was written.
inline std::map<std::string, std::string> Files(const fs::path& root) {
    std::map<std::string, std::string> files;
    // Only regular files are recorded, so a newly created empty folder does not show up as a
    // difference.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().string()] = text.str();
    }
    return files;
}

class DeviceApiTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        // When BusTest skipped for lack of a bus, there is no loop or recorder to build on.
        if (IsSkipped()) return;
        endpoint = First();
        ASSERT_TRUE(endpoint && endpoint->OnBus());
        RegisterPictureControls(context.Factory());
        RegisterPanelControls(context.Factory());
        context.SetSkinFolder(testing::ShippedSkin());
        context.Resources().Load(testing::ShippedSkin() / "res.xml");
        fs::create_directories(data.Path() / "user");
        // The window is given the same endpoint that serves the devices, and user data goes to the
        // temporary folder.
        window = std::make_unique<CMainWnd>(context, *loop, system,
                                            MainWndEnvironment{
                                                .backend = backend,
                                                .dataRoot = data.Path() / "user",
                                                .defaultData = testing::ShippedDefaultData(),
                                                .settingsFile = {},
                                                .ipc = endpoint.get(),
                                                .audioConf = audioConf,
                                            });
        ASSERT_TRUE(window->Create(nullptr, kProgramName)) << window->CreateError();
        // From here on, the endpoint's messages go to the window, not the recorder.
        endpoint->SetTarget(loop.get(), window->Id());
        api = std::make_unique<DeviceApi>(*window);
        endpoint->ServeDevices(api.get());
        // A separate, named connection makes the calls come from another bus client; the same name
        // is disconnected in TearDown.
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client"));
        // Empty service and path match PropertiesChanged from any sender and object.
        ASSERT_TRUE(client->connect("", "", "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                    &changes, SLOT(OnSignal(QDBusMessage))));
        ASSERT_TRUE(client->connect("", kDevicesPath.data(), "org.freedesktop.DBus.ObjectManager",
                                    "InterfacesAdded", &added, SLOT(OnSignal(QDBusMessage))));
        keyboard = bus.Plug("keyboard", vdev::MakeKeyboard());
        // The keyboard counts as connected once the current page answers a key assignment for key
        // 64; page is read only after that.
        ASSERT_TRUE(recorder->RunUntil([&] {
            COvantisUSBDevice* page = window->Devices()->CurrentDevice();
            return page != nullptr && page->GetKeyAssignment(64).has_value();
        })) << "the keyboard did not connect";
        page = window->Devices()->CurrentDevice();
    }

    void TearDown() override {
        // The endpoint stops serving before api is destroyed, so it never keeps a pointer to a
        // deleted DeviceApi.
        if (endpoint) endpoint->ServeDevices(nullptr);
        api.reset();
        if (window) window->Shutdown();
        // The target is detached after the window has shut down, so messages arriving during
        // shutdown still reach it.
        if (endpoint) endpoint->SetTarget(nullptr, 0);
        client.reset();
        QDBusConnection::disconnectFromBus("client");
    }

    // A call from the client, answered while this loop turns.
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("org.halvorn.Device", path, interface, method);
        call.setArguments(arguments);
        // The answer comes from the window in this same process, so the call is sent without
        // waiting and the loop turns until it is finished.
        QDBusPendingCall pending = client->asyncCall(call);
        EXPECT_TRUE(recorder->RunUntil([&] { return pending.isFinished(); }))
            << method.toStdString();
        return pending.reply();
    }
    QDBusMessage CallDevice(const QString& method, const QVariantList& arguments = {}) {
        return Call(kKeyboardPath, kDeviceIface, method, arguments);
    }

    QVariant Property(const QString& name, const QString& interface = kDeviceIface) {
        const QDBusMessage reply =
            Call(kKeyboardPath, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An error reply has no arguments, and an invalid QVariant is returned then.
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    std::vector<uint8_t> Settings() const {
        return keyboard->WithFirmware([](vdev::Firmware& fw) {
            return static_cast<vdev::KeyboardFirmware&>(fw).SettingsMemory();
        });
    }

    // The requests that change the keyboard's memory (the light stream and
    // the power reads go on by themselves).
    std::size_t Writes() const {
        std::size_t count = 0;
        for (const auto& r : keyboard->Requests()) {
            // Only requests of at least four bytes whose first byte is 4 are counted, and byte 3
            // must be one of the listed commands; a request matches at most one of them.
            if (r.data.size() < 4 || r.data[0] != 4) continue;
            for (int command : {0x01, 0x06, 0x09, 0x0B, 0x15, 0x17}) count += r.data[3] == command;
        }
        return count;
    }

    // The last PropertiesChanged value of `property` at the keyboard.
    QVariant LastChange(const QString& property) {
        QVariant last;
        for (const QDBusMessage& signal : changes.caught) {
            // PropertiesChanged carries the interface, the changed map and the invalidated names;
            // later signals overwrite earlier ones, so the newest value wins.
            if (signal.path() != kKeyboardPath || signal.arguments().size() < 2) continue;
            const QVariantMap map = qdbus_cast<QVariantMap>(signal.arguments()[1]);
            if (map.contains(property)) last = map.value(property);
        }
        return last;
    }

    template <typename T>
    T& Control(std::string_view name) {
        // Looks the name up on the current page and casts it to T.
        auto* found = dynamic_cast<T*>(page->FindSubControl(name));
        if (found == nullptr) ADD_FAILURE() << "no " << name << " on the page";
        return *found;
    }

    // The index of the effect called `name` in the lighting combo.
    int EffectIndex(std::string_view name) {
        const auto& effects = page->EffectList();
        for (std::size_t i = 0; i < effects.size(); ++i) {
            // Hidden entries are skipped but still counted, so the result is the position in
            // EffectList; -1 when no visible effect has that API name.
            if (effects[i].visible && EffectApiName(effects[i].name) == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The headset's audio library; a fixture that wants one sets it before SetUp.
    std::function<audio::IAudioConf*()> audioConf;
    testing::EmulatorIdentifiers identifiers;
    test::TempDir data;
    vdev::VirtualBus bus;
    // The backend is built on bus, which is why bus is declared above it.
    hid::VirtualBackend backend{bus};
    ui::UiContext context;
    ui::HeadlessWindowSystem system;
    std::unique_ptr<IpcEndpoint> endpoint;
    std::unique_ptr<CMainWnd> window;
    std::unique_ptr<DeviceApi> api;
    std::unique_ptr<QDBusConnection> client;
    // Declared after client, so both catchers outlive the connection's slots only as long as
    // TearDown resets client first.
    SignalCatcher changes;
    SignalCatcher added;
    std::shared_ptr<vdev::VirtualDevice> keyboard;
    // Set at the end of SetUp and owned by the window, so it is valid only while window exists.
    COvantisUSBDevice* page = nullptr;
};

}  // namespace halvorn::ipc::dbus_test
