// The mouse moved between its cable and its receiver, or plugged again on
// the same connection, while the window runs: its page comes back every
// time, on the connection it is now on.

#include <memory>
#include <string>

#include "device_api_fixture.h"
#include "models/mouse_device.h"
#include "tools/vdev/receiver_firmware.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::ipc::dbus_test {
namespace {

enum class Link { kCable, kReceiver };

const char* Name(Link link) { return link == Link::kCable ? "mouse" : "mouse-receiver"; }
const char* Connection(Link link) { return link == Link::kCable ? "cable" : "receiver"; }

struct Move {
    Link from;
    Link to;
};

class DeviceApiReplugTest : public DeviceApiTest, public ::testing::WithParamInterface<Move> {
protected:
    std::shared_ptr<vdev::VirtualDevice> Plug(Link link) {
        if (link == Link::kCable) return bus.Plug(Name(link), vdev::MakeMouse());
        return bus.Plug(Name(link), std::make_unique<vdev::ReceiverFirmware>(
                                        Name(link),
                                        hid::Attributes{vdev::kEmulatorVendorId,
                                                        vdev::kMouseReceiverProductId, 0x0100},
                                        vdev::MakeMouse()));
    }

    // The mouse's object as served, on `link`, once its page has read the
    // mouse plugged last (a page marked connected without reading it has
    // not come back).
    bool ServedOn(Link link, const vdev::VirtualDevice& device) {
        if (device.Requests().empty()) return false;
        for (const ApiObject& object : api->Objects()) {
            if (object.name != "mouse") continue;
            return object.interfaces.at(std::string(kDeviceInterface)).at("Connection") ==
                   ApiValue(std::string(Connection(link)));
        }
        return false;
    }
};

TEST_P(DeviceApiReplugTest, ThePageComesBackOnTheNewConnection) {
    const Move move = GetParam();
    std::shared_ptr<vdev::VirtualDevice> mouse = Plug(move.from);
    ASSERT_TRUE(recorder->RunUntil([&] { return ServedOn(move.from, *mouse); }))
        << "the mouse did not connect on its " << Connection(move.from);

    ASSERT_TRUE(bus.Unplug(Name(move.from)));
    mouse = Plug(move.to);
    ASSERT_TRUE(recorder->RunUntil([&] { return ServedOn(move.to, *mouse); }))
        << "the mouse did not come back on its " << Connection(move.to);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DeviceApiReplugTest,
    ::testing::Values(Move{Link::kCable, Link::kReceiver}, Move{Link::kReceiver, Link::kCable},
                      Move{Link::kCable, Link::kCable}, Move{Link::kReceiver, Link::kReceiver}),
    [](const ::testing::TestParamInfo<Move>& info) {
        return std::string(Connection(info.param.from)) + "To" + Connection(info.param.to);
    });

}  // namespace
}  // namespace halvorn::ipc::dbus_test
