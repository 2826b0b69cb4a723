// A device across the system's sleep: quiet while asleep, and given back
// what it lost once awake.

#include <algorithm>

#include "models/usb_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

void COvantisUSBDevice::Sleep() {
    // A light thread sends under this lock and looks at the flag there: no
    // frame it has under way goes out after the page fell asleep.
    std::lock_guard lock(commandProtocol_.TransferLock());
    asleep_.store(1);
}

void COvantisUSBDevice::WakeUp() {
    if (asleep_.exchange(0) == 0) return;
    if (commandProtocol_.IsOpen()) ApplyAgainAfterWake();
}

void COvantisUSBDevice::NoteHeldSettings(uint16_t offset, std::span<const uint8_t> bytes) {
    heldMemory_ = HeldMemory{offset, {bytes.begin(), bytes.end()}};
}

bool COvantisUSBDevice::SettingsLost() {
    if (!heldMemory_ || heldMemory_->bytes.empty() || !commandProtocol_.IsOpen()) return false;
    std::vector<uint8_t> now(heldMemory_->bytes.size());
    if (commandProtocol_.ReadMemory(now, heldMemory_->offset) != kResultOk) return false;
    if (std::equal(now.begin(), now.end(), heldMemory_->bytes.begin())) return false;
    Trace(kindName_ + " lost its settings: the page's go back");
    return true;
}

}  // namespace halvorn
