#include "panels/key_download.h"

#include <optional>
#include <string>
#include <vector>

#include "models/usb_device.h"
#include "panels/device_profile_ui.h"
#include "panels/settings_write.h"
#include "platform/trace/trace.h"

namespace halvorn {

bool DownloadKeyAssignments(COvantisUSBDevice& device, IPrompts* prompts) {
    const std::vector<int> macros = device.CollectUsedMacros();
    const int macroResult = device.WriteMacros(macros);
    if (!ReportMacroWriteResult(prompts, macroResult)) return false;
    const int written = device.WriteCurrentKeyTable(0);
    // The profile keeps the assignments even when the device did not take them.
    device.SaveProfile();
    if (written == 1) return true;
    if (macroResult == -1) return false;  // the same message was just shown
    if (written == kResultUnreachable) {
        TellWriteFailure(prompts, written);
        return false;
    }
    if (prompts != nullptr) {
        prompts->Inform(message_text::kDeviceWriteFailed, std::nullopt);
    } else {
        Trace(std::string(message_text::kDeviceWriteFailed) + " (key table)");
    }
    return false;
}

}  // namespace halvorn
