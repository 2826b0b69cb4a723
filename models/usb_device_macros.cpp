// The macro block as every kind writes it: the listed macros in order, sized
// against the memory the device info reports.
#include <new>
#include <string>
#include <vector>

#include "models/config_exchange.h"
#include "models/keyboard_images.h"
#include "models/usb_device.h"
#include "platform/trace/trace.h"
#include "profile/macro_store.h"

namespace halvorn {
namespace {

constexpr std::size_t kMacroUnitBytes = 128;

}  // namespace

int COvantisUSBDevice::WriteMacroBlock(std::span<const int> macros) {
    const auto folder = DeviceDataFolder();
    if (folder.empty() || macros.empty()) return 0;
    MacroStore store(folder);
    const int known = store.Count();
    // No readable macro list: every macro key falls back to its default.
    if (known == 0) return 0;
    try {
        std::vector<std::vector<MacroEvent>> events;
        events.reserve(macros.size());
        for (int number : macros) {
            // A number the list does not hold keeps its slot, empty.
            events.push_back(number >= 0 && number < known ? store.Read(number)
                                                           : std::vector<MacroEvent>{});
        }
        const std::size_t capacity = deviceInfo_[6] * kMacroUnitBytes;
        if (int over = keyboard::MacroOverflow(keyboard::MacroBlockLength(events), capacity);
            over > 0) {
            return over;
        }
        const auto block = keyboard::BuildMacroBlock(events);
        if (!MacroDeviceReachable()) return 0;
        ConfigExchange exchange(commandProtocol_);
        if (!exchange.Failed()) exchange.Note(commandProtocol_.WriteMacroData(block));
        if (int result = exchange.Finish(); result != kResultOk) {
            // The callers know 0, -1 and counts only; the failure is traced.
            Trace(KindName() + " macro block not written: " + std::to_string(result));
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

}  // namespace halvorn
