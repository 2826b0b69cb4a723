#pragma once

// What halvornctl's device API commands share: the failure and usage
// messages with their exit codes, the output as text or JSON, the number,
// switch and path arguments, the device lookup and a method call.

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ctl/api_client.h"
#include "tools/ctl/api_commands.h"

namespace halvorn::ctl {

int Code(Failure failure);
// Prints the message to stderr; the exit code.
int Fail(Failure failure, const std::string& message);
int Usage(const std::string& message);

void PrintJson(const Json::Value& value);
// A value as text: arrays comma-separated, booleans yes or no.
std::string Text(const Json::Value& value);

std::optional<int> Integer(std::string_view text);
std::optional<bool> Switch(std::string_view text);
// The program resolves no path against its own folder: ours goes.
std::string Absolute(const std::string& path);

// The devices, or the exit code when there are none to work on.
struct Found {
    Json::Value devices;
    int code = 0;
};
// Every device; `wanted` (unless empty) must be one of them.
Found FindDevices(const ApiClient& client, const std::string& wanted);

// Runs one method; with `print` its out arguments are printed (the first as
// text, or as {"name": ...}).
int Run(const ApiClient& client, const CommandLine& line, const std::string& device,
        const std::string& interface, const std::string& method,
        const std::vector<Json::Value>& arguments, bool print);

}  // namespace halvorn::ctl
