#pragma once

// The routing of the keyboard page's system tab: what a user change of the
// polling rate, the three flags and the repeat settings does to the keyboard
// object, its profile and the keyboard. The tab's controls themselves are
// shown by the keyboard object (ShowSystemSettings).
//
// The polling rate and the flags go to the keyboard in its settings block;
// the repeat rate and delay are kept in the profile only.

#include "models/usb_device.h"
#include "panels/prompts.h"
#include "platform/ui/notify.h"

namespace halvorn {

// Acts on "selectchanged" of "polling_rate_option_" 0..3, "repeat_delay_check_"
// 0..3 (prefixes compared ignoring case), "6flag_option", "wflag_option" and
// "winlockflag_option", on "valuechanged" of "repeat_rate_slider", and on
// "click" of the polling or repeat delay option already shown when the held
// value differs, of "reset_repeat_btn" (the repeat rate and delay of the
// default profile, kept in the profile only) and of "default_btn" (the whole
// tab's defaults, written to the keyboard too) (a stored value out of range shows as option 0),
// when `device` is a keyboard on its cable (kind 1) and the control is on its page. Each change is
// stored in the keyboard object and the profile, the profile is saved, and for the polling rate and
// the flags the settings block is written (profile 0, active-profile value 0); a block the keyboard
// refuses is told through `prompts` and the tab shows what the keyboard
// holds (WriteDeviceSettings). True when it acted.
bool HandleKeyboardSystemNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device,
                                IPrompts* prompts);

}  // namespace halvorn
