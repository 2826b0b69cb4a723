/*
 * Gives the device API commands their shared steps. A failure becomes a message on stderr and the
 * numeric value of its Failure as the exit code. Results are printed either as indented JSON or as
 * one line of text, and command-line words are parsed into whole numbers or switches. FindDevices
 * asks the client for the device map and checks the wanted name, and Run calls one method and
 * prints its first out value. Both turn a failed client Outcome into Fail's exit code, so a caller
 * only has to return any nonzero code it gets.
 */
#include "tools/ctl/command_support.h"

#include <json/writer.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <utility>

namespace halvorn::ctl {

// The exit code is the enum's underlying value, so Failure's enumerator values are the process's
// exit codes.
int Code(Failure failure) { return static_cast<int>(failure); }

int Fail(Failure failure, const std::string& message) {
    std::fprintf(stderr, "halvornctl: %s\n", message.c_str());
    return Code(failure);
}

int Usage(const std::string& message) { return Fail(Failure::kUsage, message); }

void PrintJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::cout << Json::writeString(builder, value) << "\n";
}

std::string Text(const Json::Value& value) {
    if (value.isArray()) {
        std::string text;
        // Recursion flattens nested arrays into the same comma list: ["a", ["b", "c"]] gives "a,
        // b, c", and an empty array gives "".
        for (const Json::Value& item : value) text += (text.empty() ? "" : ", ") + Text(item);
        return text;
    }
    if (value.isBool()) return value.asBool() ? "yes" : "no";
    // Strings, numbers and null all go through JsonCpp's asString.
    return value.asString();
}

std::optional<int> Integer(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading minus but no plus or spaces, and it stops at the first
    // non-digit. Requiring the end to be the text's end rejects "12x", and a value beyond int's
    // range is an error, so "99999999999" gives none.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> Switch(std::string_view text) {
    if (text == "on" || text == "yes" || text == "true" || text == "1") return true;
    if (text == "off" || text == "no" || text == "false" || text == "0") return false;
    return std::nullopt;
}

Found FindDevices(const ApiClient& client, const std::string& wanted) {
    Outcome outcome = client.Devices();
    // A client failure keeps its own Failure and message.
    if (outcome.failure != Failure::kNone) return {{}, Fail(outcome.failure, outcome.message)};
    // A map with no members is treated as no device.
    if (outcome.value.empty()) return {{}, Fail(Failure::kNotFound, "no device is connected")};
    // An empty `wanted` skips this check, so every device is returned.
    if (!wanted.empty() && !outcome.value.isMember(wanted)) {
        std::string known;
        for (const std::string& name : outcome.value.getMemberNames()) {
            known += (known.empty() ? "" : ", ") + name;
        }
        return {{},
                Fail(Failure::kNotFound, "no device '" + wanted + "' (connected: " + known + ")")};
    }
    // Code 0 marks success, and the map is moved out of the outcome.
    return {std::move(outcome.value), 0};
}

int Run(const ApiClient& client, const CommandLine& line, const std::string& device,
        const std::string& interface, const std::string& method,
        const std::vector<Json::Value>& arguments, bool print) {
    const Outcome outcome = client.Call(device, interface, method, arguments);
    if (outcome.failure != Failure::kNone) return Fail(outcome.failure, outcome.message);
    // Only the first out value is shown. Under --json it is wrapped as {"name": value}, so any
    // result printed this way appears under the key "name".
    if (print && !outcome.value.empty()) {
        if (line.json) {
            Json::Value result(Json::objectValue);
            result["name"] = outcome.value[0];
            PrintJson(result);
        } else {
            std::printf("%s\n", Text(outcome.value[0]).c_str());
        }
    }
    return 0;
}

}  // namespace halvorn::ctl
