#pragma once

// The one way the panels write a device's settings block after a user
// change (the lighting panel, the keyboard's system tab).

#include "panels/prompts.h"

namespace halvorn {

class COvantisUSBDevice;

// Writes the settings block of `device` (profile 0, active-profile value 0,
// `flag` and the screen size). When the device is connected and refuses it
// (a failed begin, no reply, a rejected status), the device takes back what
// it holds (TakeBackRefusedSettings: its records, the profile and its page
// follow) and the user is told: "message_text_7" for -1, "message_text_16"
// with the result otherwise (traced without prompts). True when the device
// took the block, or is not connected or out of the receiver's reach (told
// as such, "mouse_out_of_reach_text"): the profile keeps the change for the
// next connection then.
bool WriteDeviceSettings(COvantisUSBDevice& device, IPrompts* prompts, int flag = 0, int width = 0,
                         int height = 0);

// Tells the user that a write to the device failed with `result`:
// "message_text_7" for -1, "mouse_out_of_reach_text" for -101 (the device is
// away, nothing failed), "message_text_16" with the result otherwise;
// traced when there is nobody to tell.
void TellWriteFailure(IPrompts* prompts, int result);

}  // namespace halvorn
