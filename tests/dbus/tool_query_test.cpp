// The diagnostic tool's query over the bus: the running window answers with
// the supported-device list as the signal CopyDataSent, kind 5, 1024 bytes.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "controls/picture_controls.h"
#include "dbus_support.h"
#include "panels/register_panels.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ipc/copy_data.h"
#include "platform/ui/headless_window_system.h"
#include "platform/ui/ui_context.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"

namespace halvorn::ipc::dbus_test {
namespace {

// Collects every CopyDataSent message the tool connection delivers. The test polls signals_ while
// the recorder runs the loop. Q_OBJECT needs the moc include at the end of the file.
class SignalCatcher : public QObject {
    Q_OBJECT

public:
    std::vector<QDBusMessage> signals_;

public Q_SLOTS:
    void OnSignal(const QDBusMessage& message) { signals_.push_back(message); }
};

int32_t IntAt(const QByteArray& bytes, int index) {
    uint32_t value = 0;
    // Reads the index-th 32-bit little-endian integer. Bytes index*4+3 down to index*4 are shifted
    // in highest first; e.g. bytes 01 02 00 00 give 0x0201, that is 513. The result is then
    // reinterpreted as signed.
    for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<uint8_t>(bytes.at(index * 4 + b));
    return static_cast<int32_t>(value);
}

using ToolQueryTest = BusTest;

TEST_F(ToolQueryTest, TheWindowAnswersWithTheDeviceListSignal) {
    auto endpoint = First();
    ASSERT_TRUE(endpoint && endpoint->OnBus());

    test::TempDir data;
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    ui::UiContext context;
    RegisterPictureControls(context.Factory());
    RegisterPanelControls(context.Factory());
    context.SetSkinFolder(testing::ShippedSkin());
    context.Resources().Load(testing::ShippedSkin() / "res.xml");
    ui::HeadlessWindowSystem system;
    auto window = std::make_unique<CMainWnd>(context, *loop, system,
                                             MainWndEnvironment{
                                                 .backend = backend,
                                                 .dataRoot = data.Path(),
                                                 .defaultData = testing::ShippedDefaultData(),
                                                 .settingsFile = {},
                                                 .ipc = endpoint.get(),
                                             });
    ASSERT_TRUE(window->Create(nullptr, kProgramName)) << window->CreateError();
    // Routes calls the endpoint receives to the window on the test loop. It uses the Id, which
    // exists once Create succeeded.
    endpoint->SetTarget(loop.get(), window->Id());

    // The tool listens, then asks, as another program on the bus.
    QDBusConnection tool = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tool");
    SignalCatcher catcher;
    // Subscribed before the call, so the reply signal cannot go by unseen.
    ASSERT_TRUE(tool.connect("org.halvorn.Device", "/org/halvorn/Device", "org.halvorn.Device1",
                             "CopyDataSent", &catcher, SLOT(OnSignal(QDBusMessage))));
    QDBusMessage call = QDBusMessage::createMethodCall("org.halvorn.Device", "/org/halvorn/Device",
                                                       "org.halvorn.Device1", "ToolQuery");
    call.setArguments({QVariant::fromValue(int32_t{0}), QVariant::fromValue(int32_t{0})});
    // Does not wait for a reply. The answer comes as a signal, delivered while the recorder runs
    // the loop below.
    tool.asyncCall(call);

    ASSERT_TRUE(recorder->RunUntil([&] { return !catcher.signals_.empty(); }));
    const QList<QVariant> arguments = catcher.signals_.front().arguments();
    // The signal carries two arguments: the copy kind and the byte payload.
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0].toUInt(), copy_kind::kToolReply);
    const QByteArray reply = arguments[1].toByteArray();
    // 1024 bytes hold 256 integers, so indices run 0 to 255. Everything from index 17 on must be
    // zero.
    ASSERT_EQ(reply.size(), 1024);
    const std::vector<int32_t> head = {2, 3, 0, 2, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IntAt(reply, i), head[static_cast<std::size_t>(i)]);
    // Rows 1 and 3: the keyboard on its cable and the headset.
    EXPECT_EQ(IntAt(reply, 8), 0x3A17);
    EXPECT_EQ(IntAt(reply, 9), 0x6E21);
    EXPECT_EQ(IntAt(reply, 10), 1);
    EXPECT_EQ(IntAt(reply, 14), 0x2B54);
    EXPECT_EQ(IntAt(reply, 15), 0x1D07);
    EXPECT_EQ(IntAt(reply, 16), 7);
    for (int i = 17; i < 256; ++i) EXPECT_EQ(IntAt(reply, i), 0) << i;

    // The window is shut down before the endpoint's target is cleared, then the tool connection
    // goes, so no later call is routed to a destroyed window.
    window->Shutdown();
    endpoint->SetTarget(nullptr, 0);
    QDBusConnection::disconnectFromBus("tool");
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test

#include "tool_query_test.moc"
