#include "panels/settings_write.h"

#include <optional>
#include <string>

#include "models/usb_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

bool WriteDeviceSettings(COvantisUSBDevice& device, IPrompts* prompts, int flag, int width,
                         int height) {
    const bool connected = device.CommandProtocol().IsOpen();
    const int result = device.WriteSettings(0, 0, flag, width, height);
    if (result == kResultOk || !connected) return true;
    if (result == kResultUnreachable) {
        // Nothing was refused: the device is asleep or away, and the profile
        // keeps the change for when it comes back.
        TellWriteFailure(prompts, result);
        return true;
    }
    // The page shows what the device holds before the user reads why.
    device.TakeBackRefusedSettings();
    TellWriteFailure(prompts, result);
    return false;
}

void TellWriteFailure(IPrompts* prompts, int result) {
    if (result == kResultUnreachable) {
        if (prompts != nullptr) prompts->Inform(message_text::kOutOfReach, std::nullopt);
        Trace("not written: the device is out of the receiver's reach");
        return;
    }
    const bool failed = result == kResultWriteFailed;
    const std::string_view text =
        failed ? message_text::kDeviceWriteFailed : message_text::kDeviceWriteError;
    const std::optional<int> arg = failed ? std::nullopt : std::optional<int>(result);
    if (prompts != nullptr) {
        prompts->Inform(text, arg);
    } else {
        Trace("not written to the device: " + std::string(text) + " (" + std::to_string(result) +
              ")");
    }
}

}  // namespace halvorn
