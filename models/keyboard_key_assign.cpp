// The keyboard's key assignments as the key assignment panel edits them: one
// entry of the key list per key index, taken into the profile data at once
// and saved with the next download.

#include "models/keyboard_device.h"

namespace halvorn {

namespace {

// Only these key indices carry assignments; the rest of the 170 are lights.
constexpr int kAssignableKeyIndices = 126;

bool CarriesAssignment(int index, std::size_t listSize) {
    return index >= 0 && index < kAssignableKeyIndices &&
           static_cast<std::size_t>(index) < listSize;
}

}  // namespace

std::optional<KeyAssignRecord> COvantisKeyboardDevice::GetKeyAssignment(int index) const {
    if (!CarriesAssignment(index, keyList_.size())) return std::nullopt;
    KeyAssignRecord record = keyList_[static_cast<std::size_t>(index)];
    record.position = static_cast<uint16_t>(index);
    return record;
}

bool COvantisKeyboardDevice::SetKeyAssignment(const KeyAssignRecord& record) {
    if (!CarriesAssignment(record.position, keyList_.size())) return false;
    keyList_[record.position].assignment = record.assignment;
    profile_.SetKeyList(keyList_);
    return true;
}

}  // namespace halvorn
