// The panels' one way of writing a device's settings block: what the user
// is told for each result, and that a refused block is taken back.

#include "panels/settings_write.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "models/usb_device.h"
#include "platform/hid/virtual_backend.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

// A device that answers every write with `result`.
class AnsweringDevice : public COvantisUSBDevice {
public:
    explicit AnsweringDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {}
    int WriteSettings(int profile, int activeValue, int flag, int width, int height) override {
        writes.push_back(std::to_string(profile) + "," + std::to_string(activeValue) + "," +
                         std::to_string(flag) + "," + std::to_string(width) + "x" +
                         std::to_string(height));
        return result;
    }
    void TakeBackRefusedSettings() override { ++takenBack; }

    int result = kResultOk;
    std::vector<std::string> writes;
    int takenBack = 0;
};

TEST(WriteDeviceSettings, ARefusedBlockIsToldAndTakenBack) {
    const struct {
        const char* what;
        int result;
        bool connected;
        std::vector<std::string> shown;
        std::optional<int> arg;
    } cases[] = {
        {"taken", kResultOk, true, {}, std::nullopt},
        {"the request not written", kResultWriteFailed, true, {"message_text_7"}, std::nullopt},
        {"no reply", kResultNoReply, true, {"message_text_16"}, kResultNoReply},
        {"status 0xFF", kResultRejected, true, {"message_text_16"}, kResultRejected},
        {"status 0xFE", kResultRejectedFe, true, {"message_text_16"}, kResultRejectedFe},
        // The profile keeps the change until the device is back.
        {"not connected", kResultNoReply, false, {}, std::nullopt},
    };
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweringDevice device(backend);
        device.CommandProtocol().SetOpen(c.connected);
        device.result = c.result;
        testing::RecordingPrompts prompts;

        const bool refused = !c.shown.empty();
        EXPECT_EQ(WriteDeviceSettings(device, &prompts, 1, 1366, 768), !refused);
        EXPECT_EQ(device.writes, std::vector<std::string>{"0,0,1,1366x768"});
        EXPECT_EQ(prompts.shown, c.shown);
        if (refused) {
            EXPECT_EQ(prompts.args.at(0), c.arg);
        }
        EXPECT_EQ(device.takenBack, refused ? 1 : 0);
        EXPECT_TRUE(prompts.asked.empty());
    }
}

// A device asleep or away behind its receiver refused nothing: the user
// learns it is out of reach, and the page keeps the change for its return.
TEST(WriteDeviceSettings, TheReceiversDeviceAwayIsToldAsOutOfReach) {
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    AnsweringDevice device(backend);
    device.CommandProtocol().SetOpen(true);
    device.result = kResultUnreachable;
    testing::RecordingPrompts prompts;
    EXPECT_TRUE(WriteDeviceSettings(device, &prompts, 1, 1366, 768));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"mouse_out_of_reach_text"});
    EXPECT_EQ(prompts.args.at(0), std::nullopt);
    EXPECT_EQ(device.takenBack, 0);
}

TEST(WriteDeviceSettings, WithoutPromptsARefusalIsStillTakenBack) {
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    AnsweringDevice device(backend);
    device.CommandProtocol().SetOpen(true);
    device.result = kResultRejected;
    EXPECT_FALSE(WriteDeviceSettings(device, nullptr));
    EXPECT_EQ(device.takenBack, 1);
}

}  // namespace
}  // namespace halvorn
