/*
 * Runs the headset sound commands eq, mic, monitor and voice through the device API's headset
 * interface. kCommands is the one table of these command names and the value options each accepts,
 * and the three query functions answer from it. Each command checks its words and options, then
 * SoundOf fetches the device's properties. With no setting given, the command prints the current
 * values; otherwise it calls one set method per setting and stops at the first call that fails.
 */
#include "tools/ctl/headset_commands.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ipc/device_api.h"
#include "tools/ctl/command_support.h"

namespace halvorn::ctl {

namespace {

const std::string kHeadset(ipc::kHeadsetInterface);

struct Command {
    std::string_view name;
    // Two fixed slots. eq's slots are empty, and IsHeadsetOption skips empty entries so an empty
    // option never matches.
    std::array<std::string_view, 2> options;
};
constexpr std::array<Command, 4> kCommands{{
    {"eq", {}},
    {"mic", {"--mute", "--level"}},
    {"monitor", {"--mute", "--level"}},
    {"voice", {"--enable", "--type"}},
}};

// The headset's properties, or the exit code for a device without them.
struct Sound {
    Json::Value properties;
    int code = 0;
};

// A device counts as a headset when its properties include SoundAvailable; that member's value
// only says whether the headset can be reached now.
Sound SoundOf(const ApiClient& client, const std::string& device) {
    Found found = FindDevices(client, device);
    if (found.code != 0) return {{}, found.code};
    Json::Value& properties = found.devices[device];
    if (!properties.isMember("SoundAvailable")) {
        return {{}, Fail(Failure::kNotFound, "the " + device + " has no sound settings")};
    }
    // The properties are moved out of the looked-up device map.
    return {std::move(properties), 0};
}

// Shown settings the headset could not be asked for are the profile's.
void NoteUnavailable(const CommandLine& line, const Json::Value& properties) {
    if (properties["SoundAvailable"].asBool()) return;
    std::fprintf(stderr,
                 "halvornctl: the %s's sound settings cannot be reached now; they are shown as "
                 "its profile keeps them\n",
                 line.words[1].c_str());
}

// Prints `shown` (JSON name -> property) as JSON or as "name: value" lines.
int Show(const CommandLine& line, const Json::Value& properties,
         const std::vector<std::pair<std::string, std::string>>& shown) {
    NoteUnavailable(line, properties);
    if (line.json) {
        Json::Value result(Json::objectValue);
        // A missing property comes out as null in JSON and, through Text, as an empty value in
        // text.
        for (const auto& [name, property] : shown) result[name] = properties[property];
        PrintJson(result);
        return 0;
    }
    for (const auto& [name, property] : shown) {
        std::printf("%s: %s\n", name.c_str(), Text(properties[property]).c_str());
    }
    return 0;
}

int Eq(const ApiClient& client, const CommandLine& line) {
    // Accepted forms: "eq DEV" lists, "eq DEV PRESET" selects a preset, and "eq DEV custom NAME"
    // selects a custom equaliser. "eq DEV custom" on its own has three words and so selects a
    // preset named "custom".
    if (line.words.size() < 2 || line.words.size() > 4 ||
        (line.words.size() == 4 && line.words[2] != "custom")) {
        return Usage("eq takes a device and an equaliser (custom NAME: a custom equaliser)");
    }
    const std::string& device = line.words[1];
    Sound sound = SoundOf(client, device);
    if (sound.code != 0) return sound.code;
    // The device is looked up first, so an unknown device or one without sound fails as not found
    // before any call is made.
    if (line.words.size() == 3) {
        return Run(client, line, device, kHeadset, "SetEqualiser", {Json::Value(line.words[2])},
                   false);
    }
    if (line.words.size() == 4) {
        return Run(client, line, device, kHeadset, "SetCustomEqualiser",
                   {Json::Value(line.words[3])}, false);
    }
    const Json::Value& p = sound.properties;
    NoteUnavailable(line, p);
    if (line.json) {
        Json::Value result(Json::objectValue);
        result["equalisers"] = p["Equalisers"];
        result["current"] = p["Equaliser"];
        result["custom"] = p["CustomEqualisers"];
        result["current_custom"] = p["CustomEqualiser"];
        result["bands"] = p["Bands"];
        PrintJson(result);
        return 0;
    }
    // The custom equalisers follow "custom", the one it plays marked.
    const bool custom = p["Equaliser"].asString() == "custom";
    for (const Json::Value& name : p["Equalisers"]) {
        const bool current = name == p["Equaliser"];
        std::printf("%s %s\n", current ? "*" : " ", name.asString().c_str());
    }
    for (const Json::Value& name : p["CustomEqualisers"]) {
        const bool current = custom && name == p["CustomEqualiser"];
        std::printf("%s custom %s\n", current ? "*" : " ", name.asString().c_str());
    }
    return 0;
}

// mic and monitor: the mute first, then the level.
int Input(const ApiClient& client, const CommandLine& line) {
    const bool mic = line.words.front() == "mic";
    // Options are checked before the API is contacted, so a malformed --mute or --level is a usage
    // error even when the program is not running.
    if (line.words.size() != 2) return Usage(line.words.front() + " takes a device and options");
    const std::string& device = line.words[1];
    const std::string prefix = mic ? "Microphone" : "Monitoring";
    std::vector<std::pair<std::string, Json::Value>> calls;
    if (const auto it = line.options.find("--mute"); it != line.options.end()) {
        const std::optional<bool> muted = Switch(it->second);
        if (!muted) return Usage("--mute takes on or off");
        // The method name is built from the prefix: "mic --mute on" calls
        // SetMicrophoneMuted(true), and "monitor --level 40" calls SetMonitoringLevel(40).
        calls.emplace_back("Set" + prefix + "Muted", *muted);
    }
    if (const auto it = line.options.find("--level"); it != line.options.end()) {
        const std::optional<int> level = Integer(it->second);
        if (!level) return Usage("--level takes a number (0 to 100)");
        calls.emplace_back("Set" + prefix + "Level", *level);
    }
    Sound sound = SoundOf(client, device);
    if (sound.code != 0) return sound.code;
    if (calls.empty()) {
        return Show(line, sound.properties,
                    {{"muted", prefix + "Muted"}, {"level", prefix + "Level"}});
    }
    // Runs in order, mute before level. The first nonzero code ends the loop, so a mute that
    // already succeeded stays applied when the level is refused.
    for (const auto& [method, value] : calls) {
        if (const int code = Run(client, line, device, kHeadset, method, {value}, false)) {
            return code;
        }
    }
    return 0;
}

// The effect switched first, so that a type can follow it.
int Voice(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() != 2) return Usage("voice takes a device and options");
    const std::string& device = line.words[1];
    std::vector<std::pair<std::string, Json::Value>> calls;
    if (const auto it = line.options.find("--enable"); it != line.options.end()) {
        const std::optional<bool> on = Switch(it->second);
        if (!on) return Usage("--enable takes on or off");
        calls.emplace_back("SetVoiceEffect", *on);
    }
    if (const auto it = line.options.find("--type"); it != line.options.end()) {
        // The type name is passed to the program as given, without a check here.
        calls.emplace_back("SetVoiceEffectType", it->second);
    }
    Sound sound = SoundOf(client, device);
    if (sound.code != 0) return sound.code;
    if (calls.empty()) {
        return Show(
            line, sound.properties,
            {{"on", "VoiceEffect"}, {"type", "VoiceEffectType"}, {"types", "VoiceEffects"}});
    }
    for (const auto& [method, value] : calls) {
        if (const int code = Run(client, line, device, kHeadset, method, {value}, false)) {
            return code;
        }
    }
    return 0;
}

}  // namespace

bool IsHeadsetCommand(std::string_view command) {
    for (const Command& c : kCommands) {
        if (c.name == command) return true;
    }
    return false;
}

// True when any headset command accepts the option, for example "--mute" for mic and monitor.
bool TakesHeadsetValue(std::string_view option) {
    for (const Command& c : kCommands) {
        if (IsHeadsetOption(c.name, option)) return true;
    }
    return false;
}

// Checks one command's own options: "--type" is valid for voice but not for mic.
bool IsHeadsetOption(std::string_view command, std::string_view option) {
    for (const Command& c : kCommands) {
        if (c.name != command) continue;
        for (std::string_view known : c.options) {
            if (!known.empty() && known == option) return true;
        }
    }
    return false;
}

int RunHeadsetCommand(const ApiClient& client, const CommandLine& line) {
    const std::string& command = line.words.front();
    if (command == "eq") return Eq(client, line);
    if (command == "voice") return Voice(client, line);
    // Anything other than eq or voice runs as mic or monitor, and Input tells them apart only by
    // whether the word is "mic". Callers should therefore pass only the names that
    // IsHeadsetCommand accepts.
    return Input(client, line);
}

}  // namespace halvorn::ctl
