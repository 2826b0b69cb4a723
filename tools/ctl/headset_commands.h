#pragma once

// halvornctl's headset sound commands (eq, mic, monitor, voice) through the
// device API's org.halvorn.Device.Headset1.

#include <string_view>

#include "tools/ctl/api_client.h"
#include "tools/ctl/api_commands.h"

namespace halvorn::ctl {

bool IsHeadsetCommand(std::string_view command);
// Whether `option` takes a value with one of the headset commands.
bool TakesHeadsetValue(std::string_view option);
// Whether `option` goes with the headset command `command`.
bool IsHeadsetOption(std::string_view command, std::string_view option);
// The exit code (api_client.h's Failure).
int RunHeadsetCommand(const ApiClient& client, const CommandLine& line);

}  // namespace halvorn::ctl
