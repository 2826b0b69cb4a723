#pragma once

// halvornctl's mouse commands through the device API: the DPI stages
// (dpi), the polling rate (polling) and the recoil patterns (recoil).

#include <string_view>

#include "tools/ctl/api_client.h"
#include "tools/ctl/api_commands.h"

namespace halvorn::ctl {

bool IsMouseCommand(std::string_view command);
// The exit code (api_client.h's Failure).
int RunMouseCommand(const ApiClient& client, const CommandLine& line);

}  // namespace halvorn::ctl
