// Downloading the key assignments: what the user is told for each answer of
// the device's key table write.

#include "panels/key_download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "models/usb_device.h"
#include "platform/hid/virtual_backend.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"

namespace halvorn {
namespace {

// A device whose macro write and key table write answer as told.
class AnsweringDevice : public COvantisUSBDevice {
public:
    explicit AnsweringDevice(hid::Backend& backend) : COvantisUSBDevice(backend) {}
    int WriteMacros(std::span<const int>) override { return macros; }
    int WriteCurrentKeyTable(int) override { return keyTable; }

    int macros = 0;
    int keyTable = kResultOk;
};

TEST(DownloadKeyAssignments, EachAnswerOfTheKeyTableIsToldAsWhatItIs) {
    const struct {
        const char* what;
        int keyTable;
        bool written;
        std::vector<std::string> shown;
    } cases[] = {
        {"taken", kResultOk, true, {}},
        {"refused", kResultRejected, false, {"message_text_7"}},
        {"no reply", kResultNoReply, false, {"message_text_7"}},
        // Asleep or away behind the receiver: nothing failed.
        {"out of reach", kResultUnreachable, false, {"mouse_out_of_reach_text"}},
    };
    testing::NoDevices hub;
    hid::VirtualBackend backend{hub};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnsweringDevice device(backend);
        device.keyTable = c.keyTable;
        testing::RecordingPrompts prompts;
        EXPECT_EQ(DownloadKeyAssignments(device, &prompts), c.written);
        EXPECT_EQ(prompts.shown, c.shown);
    }
}

}  // namespace
}  // namespace halvorn
