#pragma once

// What halvornctl's device API commands share: the exit code and message of
// a failure, the output as text or JSON, the command line's numbers and
// switches, the device looked up, and one method run.

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ctl/api_client.h"
#include "tools/ctl/api_commands.h"

namespace halvorn::ctl {

int Code(Failure failure);
// Tells `message` on stderr; the exit code of `failure`.
int Fail(Failure failure, const std::string& message);
int Usage(const std::string& message);

void PrintJson(const Json::Value& value);
// A value as one line of text: lists joined with ", ", booleans yes and no.
std::string Text(const Json::Value& value);

// A whole decimal number; none for anything else.
std::optional<int> Integer(std::string_view text);
// on/off, yes/no, true/false, 1/0; none for anything else.
std::optional<bool> Switch(std::string_view text);

// The devices, or the exit code when there are none to work on.
struct Found {
    Json::Value devices;
    int code = 0;
};
// All devices; `wanted` (unless empty) must be one of them.
Found FindDevices(const ApiClient& client, const std::string& wanted);

// Runs one method; its out arguments are printed (the first as text) when
// `print` says so.
int Run(const ApiClient& client, const CommandLine& line, const std::string& device,
        const std::string& interface, const std::string& method,
        const std::vector<Json::Value>& arguments, bool print);

}  // namespace halvorn::ctl
