#pragma once

// What the device watcher tells the window it reports to. The window's own
// message list takes these numbers and this name.

#include <cstdint>
#include <string_view>

namespace halvorn::watcher_message {

inline constexpr uint32_t kDeviceArrived = 3090;  // slot index / 0, blocking send
inline constexpr uint32_t kDeviceRemoved = 3091;  // slot index / 0, blocking send
// Posted with 0 / 0 when the first scan ended: the registered message of
// this name, which also brings a running window to the front.
inline constexpr std::string_view kFirstScanEndedName = "Halvorn Device";

}  // namespace halvorn::watcher_message
