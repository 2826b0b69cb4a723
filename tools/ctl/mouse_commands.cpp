/*
 * Turns halvornctl's dpi, polling and recoil command lines into calls on the device API's mouse
 * interface. RunMouseCommand picks a handler by the first word. Each handler checks the word count
 * and parses the numbers before it contacts the device. FindMouse then confirms that the named
 * device has the StageDpi property, and only after that is a method called through Run or the
 * properties printed. The reading commands (dpi list, polling with no rate, recoil show) print as
 * text, or as one JSON object when the line asks for JSON.
 */
#include "tools/ctl/mouse_commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/device_api.h"
#include "tools/ctl/command_support.h"

namespace halvorn::ctl {

namespace {

// The mouse interface name as a std::string, passed to every Run and Call in this file.
const std::string kMouse(ipc::kMouseInterface);

constexpr const char* kDpiUsage =
    "dpi DEVICE list | set STAGE DPI | on STAGE | off STAGE | current STAGE | colour STAGE "
    "#rrggbb";
constexpr const char* kRecoilUsage =
    "recoil DEVICE show GUN | set GUN BULLET X Y DELAY | reset GUN | import GUN FILE | export GUN "
    "FILE | save";

// The device's properties when it is a mouse; the exit code otherwise.
Found FindMouse(const ApiClient& client, const std::string& device) {
    Found found = FindDevices(client, device);
    if (found.code != 0) return found;
    // A device that FindDevices found but that lacks StageDpi is refused with kNotFound, so a
    // mouse command never reaches another kind of device.
    if (!found.devices[device].isMember("StageDpi")) {
        return {{},
                Fail(Failure::kNotFound, "the " + device +
                                             " has no DPI stages, polling rate or recoil "
                                             "patterns: it is no mouse")};
    }
    return found;
}

// The numbers among the words from `first` on; none when one is not a number.
std::optional<std::vector<Json::Value>> Numbers(const CommandLine& line, std::size_t first,
                                                std::size_t count) {
    std::vector<Json::Value> numbers;
    // Callers must keep first + count within words.size(); each caller checks the word count
    // before calling. For example `dpi m set 2 1600` has five words, so Numbers(line, 3, 2) reads
    // words 3 and 4 and gives {2, 1600}.
    for (std::size_t i = first; i < first + count; ++i) {
        const std::optional<int> number = Integer(line.words[i]);
        // One bad word discards every number read so far; the caller sees nullopt and prints its
        // usage line.
        if (!number) return std::nullopt;
        numbers.emplace_back(*number);
    }
    return numbers;
}

// The stage count comes from StageDpi's size; StageOn and StageColours are read at the same
// positions, so they are taken to run parallel to it.
int ListStages(const CommandLine& line, const Json::Value& mouse) {
    const Json::Value& dpi = mouse["StageDpi"];
    const int current = mouse["CurrentStage"].asInt();
    if (line.json) {
        Json::Value result(Json::objectValue);
        Json::Value& stages = result["stages"] = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < dpi.size(); ++i) {
            Json::Value stage(Json::objectValue);
            stage["stage"] = static_cast<int>(i);
            stage["dpi"] = dpi[i];
            stage["on"] = mouse["StageOn"][i];
            stage["colour"] = mouse["StageColours"][i];
            stages.append(stage);
        }
        result["current"] = current;
        result["min"] = mouse["DpiMin"];
        result["max"] = mouse["DpiMax"];
        result["step"] = mouse["DpiStep"];
        PrintJson(result);
        return 0;
    }
    for (Json::ArrayIndex i = 0; i < dpi.size(); ++i) {
        // Marks the current stage with "*". With CurrentStage 1 and stage 1 at 1600 DPI and on,
        // the row is "* 1   1600 DPI  on " followed by the colour string.
        std::printf("%s %u %6d DPI  %-3s %s\n", static_cast<int>(i) == current ? "*" : " ", i,
                    dpi[i].asInt(), mouse["StageOn"][i].asBool() ? "on" : "off",
                    mouse["StageColours"][i].asString().c_str());
    }
    std::printf("DPI %d to %d in steps of %d\n", mouse["DpiMin"].asInt(), mouse["DpiMax"].asInt(),
                mouse["DpiStep"].asInt());
    return 0;
}

int Dpi(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() < 3) return Usage(kDpiUsage);
    const std::string& device = line.words[1];
    const std::string& action = line.words[2];
    const std::size_t size = line.words.size();
    std::string method;
    std::vector<Json::Value> arguments;
    // Leaves method empty; the empty method later selects ListStages instead of a call.
    if (action == "list" && size == 3) {
        // Listed below.
    } else if (action == "set" && size == 5) {
        method = "SetStageDpi";
        if (auto numbers = Numbers(line, 3, 2)) arguments = std::move(*numbers);
    } else if ((action == "on" || action == "off") && size == 4) {
        method = "SetStageOn";
        // The arguments are the stage number and a bool: true for "on", false for "off".
        if (auto numbers = Numbers(line, 3, 1)) arguments = {(*numbers)[0], action == "on"};
    } else if (action == "current" && size == 4) {
        method = "SetCurrentStage";
        if (auto numbers = Numbers(line, 3, 1)) arguments = std::move(*numbers);
    } else if (action == "colour" && size == 5) {
        method = "SetStageColour";
        // The colour word is passed on as written; only the stage is parsed here.
        if (auto numbers = Numbers(line, 3, 1)) arguments = {(*numbers)[0], line.words[4]};
    } else {
        return Usage(kDpiUsage);
    }
    // A method with no arguments can only mean Numbers failed, because every branch that sets a
    // method adds at least one argument when parsing succeeds.
    if (!method.empty() && arguments.empty()) return Usage("the stage and the DPI are numbers");
    Found found = FindMouse(client, device);
    if (found.code != 0) return found.code;
    if (method.empty()) return ListStages(line, found.devices[device]);
    return Run(client, line, device, kMouse, method, arguments, false);
}

int Polling(const ApiClient& client, const CommandLine& line) {
    // Two words read the rate and three words set it.
    if (line.words.size() != 2 && line.words.size() != 3) return Usage("polling DEVICE [RATE]");
    const std::string& device = line.words[1];
    std::optional<int> rate;
    if (line.words.size() == 3) {
        rate = Integer(line.words[2]);
        if (!rate) return Usage("the rate is a number of Hz");
    }
    Found found = FindMouse(client, device);
    if (found.code != 0) return found.code;
    // Setting goes through Run; only the reading case below uses the properties that FindMouse
    // returned.
    if (rate) return Run(client, line, device, kMouse, "SetPollingRate", {*rate}, false);
    const Json::Value& mouse = found.devices[device];
    if (line.json) {
        Json::Value result(Json::objectValue);
        result["rate"] = mouse["PollingRate"];
        result["offered"] = mouse["PollingRates"];
        PrintJson(result);
    } else {
        // Text prints the current rate, then the offered rates as Text formats that value.
        std::printf("%d Hz (offered: %s)\n", mouse["PollingRate"].asInt(),
                    Text(mouse["PollingRates"]).c_str());
    }
    return 0;
}

int ShowRecoil(const ApiClient& client, const CommandLine& line, const std::string& device,
               const Json::Value& gun) {
    // Calls GetRecoil directly rather than through Run so that the reply can be formatted here.
    // The reply is three arrays (x, y, delay), and the bullet count comes from x.
    const Outcome outcome = client.Call(device, kMouse, "GetRecoil", {gun});
    if (outcome.failure != Failure::kNone) return Fail(outcome.failure, outcome.message);
    const Json::Value& x = outcome.value[0];
    const Json::Value& y = outcome.value[1];
    const Json::Value& delay = outcome.value[2];
    if (line.json) {
        Json::Value result(Json::objectValue);
        result["gun"] = gun;
        Json::Value& bullets = result["bullets"] = Json::Value(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < x.size(); ++i) {
            Json::Value bullet(Json::objectValue);
            bullet["x"] = x[i];
            bullet["y"] = y[i];
            bullet["delay"] = delay[i];
            bullets.append(bullet);
        }
        PrintJson(result);
        return 0;
    }
    std::printf("bullet     x     y  delay\n");
    for (Json::ArrayIndex i = 0; i < x.size(); ++i) {
        std::printf("%6u %5d %5d %6d\n", i, x[i].asInt(), y[i].asInt(), delay[i].asInt());
    }
    return 0;
}

int Recoil(const ApiClient& client, const CommandLine& line) {
    if (line.words.size() < 3) return Usage(kRecoilUsage);
    const std::string& device = line.words[1];
    const std::string& action = line.words[2];
    const std::size_t size = line.words.size();
    std::string method;
    std::vector<Json::Value> arguments;
    // save is the only action without a gun number.
    if (action == "save" && size == 3) {
        method = "SaveRecoil";
    } else if ((action == "show" || action == "reset") && size == 4) {
        method = action == "show" ? "GetRecoil" : "ResetRecoil";
        if (auto numbers = Numbers(line, 3, 1)) arguments = std::move(*numbers);
    } else if (action == "set" && size == 8) {
        method = "SetBullet";
        if (auto numbers = Numbers(line, 3, 5)) arguments = std::move(*numbers);
    } else if ((action == "import" || action == "export") && size == 5) {
        method = action == "import" ? "ImportRecoil" : "ExportRecoil";
        // The gun number and the FILE word, passed through Absolute, form the two arguments; the
        // file itself is not opened here.
        if (auto numbers = Numbers(line, 3, 1))
            arguments = {(*numbers)[0], Absolute(line.words[4])};
    } else {
        return Usage(kRecoilUsage);
    }
    // SaveRecoil is left out of this test because it is the one method that never has arguments.
    if (method != "SaveRecoil" && arguments.empty()) {
        return Usage("the gun, bullet, moves and delay are numbers");
    }
    Found found = FindMouse(client, device);
    if (found.code != 0) return found.code;
    // show is routed to ShowRecoil with the parsed gun number, not through Run.
    if (method == "GetRecoil") return ShowRecoil(client, line, device, arguments[0]);
    return Run(client, line, device, kMouse, method, arguments, false);
}

}  // namespace

bool IsMouseCommand(std::string_view command) {
    return command == "dpi" || command == "polling" || command == "recoil";
}

// Any word other than dpi or polling goes to Recoil, so callers must check IsMouseCommand first,
// and words must not be empty.
int RunMouseCommand(const ApiClient& client, const CommandLine& line) {
    const std::string& command = line.words.front();
    if (command == "dpi") return Dpi(client, line);
    if (command == "polling") return Polling(client, line);
    return Recoil(client, line);
}

}  // namespace halvorn::ctl
