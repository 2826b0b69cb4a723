#pragma once

// The commands of halvornctl that go through the running program's device
// API (status, get, profile, light, key-colour, ...; a headset's sound in
// headset_commands): they never open a device themselves, so that two
// programs never write one at the same time.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::ctl {

struct CommandLine {
    std::vector<std::string> words;              // the command and its arguments
    std::map<std::string, std::string> options;  // "--effect" -> "static"
    bool json = false;
    bool start = false;
};

// The options that take a value ("--effect static" or "--effect=static").
bool TakesValue(std::string_view option);
bool IsApiCommand(std::string_view command);
// The exit code (api_client.h's Failure).
int RunApiCommand(const CommandLine& line);

}  // namespace halvorn::ctl
