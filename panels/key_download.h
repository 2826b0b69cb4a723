#pragma once

// Down to the device: the macros its keys use, then its key table.

#include "panels/prompts.h"

namespace halvorn {

class COvantisUSBDevice;

// Writes the used macros and, unless the device has no room for them, the
// key table, and keeps the profile; tells the user what the device did not
// take (through `prompts`, traced without). True when the key table went in.
bool DownloadKeyAssignments(COvantisUSBDevice& device, IPrompts* prompts);

}  // namespace halvorn
