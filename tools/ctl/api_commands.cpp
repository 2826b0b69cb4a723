/*
 * Implements the halvornctl commands that go through the device API. RunApiCommand makes sure the
 * program is reachable, starting it when the command line asks for that. It then rejects options
 * the command does not take and dispatches on the first word. Each handler checks its word count
 * and values, looks up the device with FindDevices, and only then issues its calls through Run,
 * returning that code. A nonzero code from any step ends the command with that code. Mouse and
 * headset commands go to their own handlers with the same client.
 */
#include "tools/ctl/api_commands.h"

#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/ipc/device_api.h"
#include "tools/ctl/api_client.h"
#include "tools/ctl/command_support.h"
#include "tools/ctl/headset_commands.h"
#include "tools/ctl/mouse_commands.h"

namespace halvorn::ctl {

namespace {

// std::string copies of the interface names, in the form passed to Run.
const std::string kDevice(ipc::kDeviceInterface);
const std::string kKeyboard(ipc::kKeyboardInterface);
const std::string kKeys(ipc::kKeysInterface);
const std::string kMacros(ipc::kMacrosInterface);

// The light options in the order they are applied, with their methods.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kLightOptions{{
    {"--effect", "SetEffect"},
    {"--brightness", "SetBrightness"},
    {"--speed", "SetSpeed"},
    {"--direction", "SetDirection"},
    {"--colour", "SetColour"},
    {"--multicolour", "SetMultiColour"},
}};

// A linear search over the six light options.
bool IsLightOption(std::string_view option) {
    for (const auto& [name, method] : kLightOptions) {
        if (name == option) return true;
    }
    return false;
}

int Status(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() > 2) return Usage("status takes at most a device");
    // words[0] is the command, so a second word names one device; with none, all devices are
    // shown.
    const std::string wanted = line.words.size() == 2 ? line.words[1] : std::string();
    Found found = FindDevices(client, wanted);
    if (found.code != 0) return found.code;
    Json::Value shown = found.devices;
    // When a device is named, only its entry is kept, so the output stays an object keyed by
    // device name either way.
    if (!wanted.empty()) {
        shown = Json::Value(Json::objectValue);
        shown[wanted] = found.devices[wanted];
    }
    if (line.json) {
        PrintJson(shown);
        return 0;
    }
    for (const std::string& name : shown.getMemberNames()) {
        std::printf("%s\n", name.c_str());
        const Json::Value& device = shown[name];
        for (const std::string& property : device.getMemberNames()) {
            // The property name is left-aligned in 16 columns, followed by its text.
            std::printf("  %-16s %s\n", property.c_str(), Text(device[property]).c_str());
        }
    }
    return 0;
}

int Get(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() != 3) return Usage("get takes a device and a property");
    Found found = FindDevices(client, line.words[1]);
    if (found.code != 0) return found.code;
    const Json::Value& device = found.devices[line.words[1]];
    // The property is looked up in the device's flattened map, where the properties of all its
    // interfaces share one namespace.
    if (!device.isMember(line.words[2])) {
        return Fail(Failure::kNotFound,
                    "the " + line.words[1] + " has no property '" + line.words[2] + "'");
    }
    if (line.json) {
        PrintJson(device[line.words[2]]);
    } else {
        std::printf("%s\n", Text(device[line.words[2]]).c_str());
    }
    return 0;
}

int Profile(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() < 3) return Usage("profile takes a device and an action");
    const std::string& device = line.words[1];
    const std::string& action = line.words[2];
    Found found = FindDevices(client, device);
    if (found.code != 0) return found.code;
    // list reads the already-fetched Profiles and CurrentProfile properties and makes no method
    // call.
    if (action == "list") {
        if (line.words.size() != 3) return Usage("profile list takes nothing more");
        const Json::Value& properties = found.devices[device];
        if (line.json) {
            Json::Value result(Json::objectValue);
            result["profiles"] = properties["Profiles"];
            result["current"] = properties["CurrentProfile"];
            PrintJson(result);
            return 0;
        }
        for (const Json::Value& name : properties["Profiles"]) {
            // The current profile is marked with an asterisk, printed as '* name'; the others get
            // a leading space.
            const bool current = name == properties["CurrentProfile"];
            std::printf("%s %s\n", current ? "*" : " ", name.asString().c_str());
        }
        return 0;
    }
    // Actions that take no argument, each mapped to its device method.
    const std::array<std::pair<std::string_view, std::string_view>, 4> bare{
        {{"add", "AddProfile"},
         {"copy", "CopyProfile"},
         {"delete", "DeleteProfile"},
         {"reset", "ResetProfile"}}};
    for (const auto& [name, method] : bare) {
        if (action != name) continue;
        if (line.words.size() != 3) return Usage("profile " + action + " takes nothing more");
        return Run(client, line, device, kDevice, std::string(method), {}, true);
    }
    // Actions that take exactly one argument, which is passed as a JSON string.
    const std::array<std::pair<std::string_view, std::string_view>, 4> named{
        {{"select", "SelectProfile"},
         {"rename", "RenameProfile"},
         {"import", "ImportProfile"},
         {"export", "ExportProfile"}}};
    for (const auto& [name, method] : named) {
        if (action != name) continue;
        if (line.words.size() != 4) return Usage("profile " + action + " takes one more argument");
        std::optional<std::string> value = line.words[3];
        // File arguments go through Absolute before they are sent.
        if (action == "import" || action == "export") value = Absolute(*value);
        return Run(client, line, device, kDevice, std::string(method), {Json::Value(*value)}, true);
    }
    // Reached only when the action matches neither table.
    return Usage("unknown profile action '" + action + "'");
}

int Light(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() != 2) return Usage("light takes a device and its options");
    std::vector<std::pair<std::string, Json::Value>> calls;
    // Calls follow kLightOptions order, not command-line order, so --effect is applied before
    // --colour whichever was typed first.
    for (const auto& [option, method] : kLightOptions) {
        const auto it = line.options.find(std::string(option));
        if (it == line.options.end()) continue;
        Json::Value value(it->second);
        // Numeric options must parse as integers and --multicolour as on or off; --effect and
        // --colour pass through as strings.
        if (option == "--brightness" || option == "--speed" || option == "--direction") {
            const std::optional<int> number = Integer(it->second);
            if (!number) return Usage(std::string(option) + " takes a number");
            value = *number;
        } else if (option == "--multicolour") {
            const std::optional<bool> on = Switch(it->second);
            if (!on) return Usage("--multicolour takes on or off");
            value = *on;
        }
        calls.emplace_back(std::string(method), value);
    }
    // Every value is checked before any device lookup, so a bad option changes nothing on the
    // device.
    if (calls.empty()) {
        return Usage(
            "light takes --effect, --brightness, --speed, --direction, --colour or "
            "--multicolour");
    }
    Found found = FindDevices(client, line.words[1]);
    if (found.code != 0) return found.code;
    // Calls are made one at a time. The first nonzero code stops the rest, leaving earlier
    // settings applied.
    for (const auto& [method, value] : calls) {
        if (const int code = Run(client, line, line.words[1], kDevice, method, {value}, false)) {
            return code;
        }
    }
    return 0;
}

int KeyColour(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() != 4) return Usage("key-colour takes a device, a key and a colour");
    // The key is parsed before the device lookup, so a bad key is a usage error even when the
    // device is missing.
    const std::optional<int> key = Integer(line.words[2]);
    if (!key) return Usage("the key is a number");
    Found found = FindDevices(client, line.words[1]);
    if (found.code != 0) return found.code;
    return Run(client, line, line.words[1], kKeyboard, "SetKeyColour",
               {Json::Value(*key), Json::Value(line.words[3])}, false);
}

int Assign(const ApiClient& client, const CommandLine& line) {
    // One handler serves both commands; the first word picks AssignMacro or AssignKey.
    const bool macro = line.words.front() == "assign-macro";
    if (line.words.size() != 4) {
        return Usage(macro ? "assign-macro takes a device, a key and a macro"
                           : "assign takes a device, a key and a code (tt:hh:ll or default)");
    }
    const std::optional<int> key = Integer(line.words[2]);
    if (!key) return Usage("the key is a number");
    Found found = FindDevices(client, line.words[1]);
    if (found.code != 0) return found.code;
    return Run(client, line, line.words[1], kKeys, macro ? "AssignMacro" : "AssignKey",
               {Json::Value(*key), Json::Value(line.words[3])}, false);
}

int Macro(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() < 3) return Usage("macro takes a device and an action");
    const std::string& device = line.words[1];
    const std::string& action = line.words[2];
    Found found = FindDevices(client, device);
    if (found.code != 0) return found.code;
    // Each action needs its exact word count; a wrong count falls through to the usage text.
    if (action == "list" && line.words.size() == 3) {
        const Json::Value& macros = found.devices[device]["Macros"];
        if (line.json) {
            PrintJson(macros);
        } else {
            for (const Json::Value& name : macros) std::printf("%s\n", name.asString().c_str());
        }
        return 0;
    }
    if (action == "import" && line.words.size() == 4) {
        return Run(client, line, device, kMacros, "ImportMacro",
                   {Json::Value(Absolute(line.words[3]))}, true);
    }
    // export sends the macro name and the absolute file path, in that order.
    if (action == "export" && line.words.size() == 5) {
        return Run(client, line, device, kMacros, "ExportMacro",
                   {Json::Value(line.words[3]), Json::Value(Absolute(line.words[4]))}, false);
    }
    return Usage("macro DEVICE list | import FILE | export NAME FILE");
}

}  // namespace

// Options that take a value: the light options plus those the headset commands declare.
bool TakesValue(std::string_view option) {
    return IsLightOption(option) || TakesHeadsetValue(option);
}

bool IsApiCommand(std::string_view command) {
    return command == "status" || command == "get" || command == "profile" || command == "light" ||
           command == "key-colour" || command == "assign" || command == "assign-macro" ||
           command == "macro" || IsMouseCommand(command) || IsHeadsetCommand(command);
}

int RunApiCommand(const CommandLine& line) {
    ApiClient client;
    if (!client.Connected()) {
        return Fail(Failure::kNotRunning, "no session bus: halvorn-device cannot be reached");
    }
    // If the program is not on the bus, this is an error without --start; with --start, a failed
    // Start's message becomes the failure.
    if (!client.Running()) {
        if (!line.start) {
            return Fail(Failure::kNotRunning,
                        "halvorn-device is not running: start it (halvorn-device --tray), or "
                        "add --start");
        }
        std::string message;
        if (!client.Start(message)) return Fail(Failure::kNotRunning, message);
    }
    const std::string& command = line.words.front();
    // light accepts only light options. Every other command, status and get included, accepts only
    // what IsHeadsetOption allows for it.
    for (const auto& [option, value] : line.options) {
        const bool known =
            command == "light" ? IsLightOption(option) : IsHeadsetOption(command, option);
        if (!known) {
            return Usage(option + " is no option of " + command);
        }
    }
    if (command == "status") return Status(client, line);
    if (command == "get") return Get(client, line);
    if (command == "profile") return Profile(client, line);
    if (command == "light") return Light(client, line);
    if (command == "assign" || command == "assign-macro") return Assign(client, line);
    if (command == "macro") return Macro(client, line);
    if (IsMouseCommand(command)) return RunMouseCommand(client, line);
    if (IsHeadsetCommand(command)) return RunHeadsetCommand(client, line);
    // key-colour is the only command IsApiCommand lists that none of the tests above handle, so it
    // is dispatched last.
    return KeyColour(client, line);
}

}  // namespace halvorn::ctl
