// halvorn-vdev: runs the device emulators as a server on a Unix socket, and
// talks to a running server from the command line.

#include <json/writer.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/hex_text.h"
#include "platform/hid/hub_wire.h"
#include "platform/hid/remote_hub.h"
#include "tools/vdev/firmware_factory.h"
#include "tools/vdev/hub_faults.h"
#include "tools/vdev/hub_server.h"
#include "tools/vdev/vdev_identifiers.h"
#include "tools/vdev/virtual_bus.h"

namespace {

using halvorn::hid::HubReply;
using halvorn::hid::RemoteHub;

// Exit 1 for failures from the hub or from starting the server; exit 2 for bad command lines,
// which also print the usage text.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// Printed in full by --help and after every usage error.
constexpr const char* kUsage =
    "usage:\n"
    "  halvorn-vdev serve [--socket PATH] [--plug KIND[:NAME]]...\n"
    "  halvorn-vdev identifiers\n"
    "  halvorn-vdev [--socket PATH] list\n"
    "  halvorn-vdev [--socket PATH] plug KIND [NAME] [OPTION=VALUE]...\n"
    "  halvorn-vdev [--socket PATH] unplug NAME\n"
    "  halvorn-vdev [--socket PATH] reset NAME\n"
    "  halvorn-vdev [--socket PATH] dump NAME\n"
    "  halvorn-vdev [--socket PATH] fault NAME KEY=VALUE... | reset\n"
    "  halvorn-vdev [--socket PATH] input NAME INTERFACE HEX\n"
    "  halvorn-vdev [--socket PATH] profile NAME PROFILE [0x10|0x11]\n"
    "  halvorn-vdev [--socket PATH] sync NAME [0x401|0x402]\n"
    "  halvorn-vdev [--socket PATH] key NAME KEY press|release|tap\n"
    "  halvorn-vdev [--socket PATH] dpi NAME STAGE\n"
    "  halvorn-vdev [--socket PATH] click NAME\n"
    "  halvorn-vdev [--socket PATH] battery NAME LEVEL\n"
    "  halvorn-vdev [--socket PATH] charging NAME on|off|full\n"
    "  halvorn-vdev [--socket PATH] reach NAME in|out\n"
    "  halvorn-vdev [--socket PATH] phone NAME none|iphone|samsung|other|TYPE\n"
    "  halvorn-vdev [--socket PATH] sleep NAME | power-loss NAME\n"
    "\n"
    "identifiers prints the device file (devices.json) naming the emulators' own USB\n"
    "identifiers, for the program's configuration folder.\n"
    "The socket defaults to $HALVORN_VDEV_SOCKET, else $XDG_RUNTIME_DIR/halvorn-vdev.sock,\n"
    "else /tmp/halvorn-vdev-<uid>.sock.\n"
    "Keyboard options: vendorId productId version keyCount macroUnits profileCount\n"
    "hasFnKey receiverLinked effect (every profile's effect code, without colour cycle)\n"
    "layout (us, the default, iso or jis: the keys of its key table) battery charging.\n"
    "A device keeps its memory while unplugged: plug with the name it had brings it back\n"
    "as it was (options are refused then; they build a new device only). reset gives the\n"
    "device of NAME its factory memory, plugged or not; a plugged keyboard then asks the\n"
    "host to re-read its settings (0x401) and the reports it sent are printed.\n"
    "Faults: silent wrong stray reject status unreachable unplugAfter latency (e.g. 1ms, 500us)\n"
    "or their full names (silentReplies, ..., latencyUs).\n"
    "profile, sync and key act on the keyboard itself and print the input reports it sent:\n"
    "profile makes PROFILE the on-board profile and reports 0x1000 + PROFILE (0x1100 + PROFILE\n"
    "with 0x11); sync asks the host to re-read the settings (0x401, the default) or the\n"
    "settings and the profile (0x402); key sends 0x500 + KEY (press) or 0x600 + KEY (release)\n"
    "for a key index the keyboard has.\n"
    "Kinds: keyboard, mouse, mouse-receiver, keyboard-receiver, headset, mousepad. Mouse\n"
    "options: vendorId productId version keyCount macroUnits profileCount sensorId dpiStep\n"
    "highestStage lowestDpi shootCapacity battery charging (on, off or full). A receiver\n"
    "takes vendorId, productId and inReach, and passes the other options to its mouse or\n"
    "keyboard;\n"
    "mouse=NAME (keyboard=NAME) puts the device plugged as NAME behind it instead, so that\n"
    "cable and receiver reach one device with one memory.\n"
    "Headset options: vendorId productId version profileCount eventReport (false: no input\n"
    "report for its events) battery charging. dump shows its light output reports in the\n"
    "order received (each with the problem of one the headset refused) and its last frame.\n"
    "On a mouse, profile with 0x11 adds the profile's DPI stage (0x1100 + STAGE * 16 +\n"
    "PROFILE); dpi makes STAGE (an enabled one) the current DPI stage and reports it the\n"
    "same way; click sends 0x403. battery (0-255) and charging set the power block a mouse\n"
    "or a keyboard answers to 0x1A. reach out takes the device of a receiver out of its\n"
    "reach (every request but the link query is answered unreachable, its reports are\n"
    "lost); reach in brings it back.\n"
    "Kind mousepad: the mouse pad, options vendorId productId version profileCount phone.\n"
    "phone lays a phone on its charger (TYPE 0-255: 0 none, 1 iphone, 2 samsung, 3 other),\n"
    "which its power block names in byte 5; sync asks the host to re-read (0x401).\n"
    "sleep drops what a plugged device loses while the computer sleeps: the host's\n"
    "light control, the streamed frame, an open exchange; its memory stays. power-loss\n"
    "drops that and the settings blocks, which the devices keep in RAM (back to the\n"
    "factory's); the key table, macros and recoil patterns are in flash and stay.\n";

int UsageError(const std::string& message) {
    std::cerr << "halvorn-vdev: " << message << "\n" << kUsage;
    return kExitUsage;
}

// Unlike UsageError, prints only the message, without the usage text.
int Failure(const std::string& message) {
    std::cerr << "halvorn-vdev: " << message << "\n";
    return kExitError;
}

// Pretty-prints with two-space indentation, followed by a newline.
void PrintJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::cout << Json::writeString(builder, value) << "\n";
}

// Base 0 lets strtoll read decimal, 0x hex or a leading-0 octal: "0x1A" gives 26 and "010" gives
// 8. Trailing text such as "12ab", an out-of-range value and the empty string all give nullopt.
std::optional<long long> ParseInteger(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // Cleared first because strtoll only sets errno on failure.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
}

// "true"/"false", an integer (decimal or 0x...), else the text itself.
Json::Value OptionValue(const std::string& text) {
    // "0x10" becomes 16 and "1ms" stays text, because ParseInteger refuses trailing characters.
    if (text == "true") return true;
    if (text == "false") return false;
    if (auto number = ParseInteger(text)) return static_cast<Json::Int64>(*number);
    return text;
}

bool SplitAssignment(const std::string& arg, std::string& key, std::string& value) {
    auto equals = arg.find('=');
    // An empty key such as "=5" is refused; an empty value such as "key=" passes as "".
    if (equals == std::string::npos || equals == 0) return false;
    key = arg.substr(0, equals);
    value = arg.substr(equals + 1);
    return true;
}

// A latency with an optional unit: "1ms", "500us", "2s"; bare numbers are microseconds.
std::optional<long long> ParseLatencyUs(std::string text) {
    long long scale = 1;
    // strip needs text longer than the suffix, so "ms" alone keeps it and then fails to parse.
    auto strip = [&text](const std::string& suffix) {
        if (text.size() > suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
            text.resize(text.size() - suffix.size());
            return true;
        }
        return false;
    };
    // "ms" and "us" are tried before "s", because "500us" stripped of "s" would leave "500u".
    // "1ms" gives 1000, "2s" gives 2000000, "500" gives 500.
    if (strip("ms")) {
        scale = 1000;
    } else if (strip("us")) {
        scale = 1;
    } else if (strip("s")) {
        scale = 1000000;
    }
    auto number = ParseInteger(text);
    // Negative values and unparseable text are refused.
    if (!number || *number < 0) return std::nullopt;
    return *number * scale;
}

std::optional<Json::Value> FaultsFromArgs(const std::vector<std::string>& args,
                                          std::string& error) {
    // Short names accepted on the command line. Full names pass through because no alias matches
    // them, and unknown keys are forwarded unchanged for the server to judge.
    static const std::pair<const char*, const char*> kAliases[] = {
        {"silent", "silentReplies"},
        {"wrong", "wrongCommandReplies"},
        {"stray", "strayReplies"},
        {"reject", "rejectReplies"},
        {"status", "rejectStatus"},
        {"unreachable", "unreachableReplies"},
        {"unplugAfter", "unplugAfterRequests"},
        {"latency", "latencyUs"},
    };
    Json::Value faults(Json::objectValue);
    for (const std::string& arg : args) {
        // A bare "reset" sets the reset flag and can sit among the KEY=VALUE settings.
        if (arg == "reset") {
            faults["reset"] = true;
            continue;
        }
        std::string key, value;
        if (!SplitAssignment(arg, key, value)) {
            error = "expected KEY=VALUE, got " + arg;
            return std::nullopt;
        }
        for (const auto& [alias, name] : kAliases) {
            if (key == alias) key = name;
        }
        // Only latency takes units: "latency=1ms" becomes latencyUs 1000. Every other value goes
        // through OptionValue, so "status=0x05" sends 5.
        if (key == "latencyUs") {
            auto us = ParseLatencyUs(value);
            if (!us) {
                error = "bad latency " + value;
                return std::nullopt;
            }
            faults[key] = static_cast<Json::Int64>(*us);
        } else {
            faults[key] = OptionValue(value);
        }
    }
    // Settings later in the list overwrite earlier ones with the same key.
    return faults;
}

// Prints `member` of a successful answer (the whole answer when empty).
int Report(const HubReply& reply, const char* member) {
    // Prints the hub's error and exits 1.
    if (!reply.ok) return Failure(reply.error);
    // An empty member prints {"ok": true} instead of a part of the body.
    if (member && *member) {
        PrintJson(reply.body[member]);
    } else {
        Json::Value ok(Json::objectValue);
        ok["ok"] = true;
        PrintJson(ok);
    }
    return 0;
}

int Serve(const std::string& socketPath, const std::vector<std::string>& plugs) {
    // Block the stop signals in every thread; the main thread takes them with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before the server starts, because threads created afterwards inherit the blocked mask.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    halvorn::vdev::VirtualBus bus;
    for (const std::string& plug : plugs) {
        // "mouse:left" gives kind mouse and name left; without a colon the name is empty.
        auto colon = plug.find(':');
        std::string kind = plug.substr(0, colon);
        std::string name = colon == std::string::npos ? "" : plug.substr(colon + 1);
        std::string error;
        // Each device is built with no options, so every kind gets its defaults. An unknown kind
        // stops the program before the server starts.
        auto firmware = halvorn::vdev::MakeFirmware(kind, Json::Value(), error);
        if (!firmware) return Failure(error);
        bus.Plug(name, std::move(firmware));
    }
    halvorn::vdev::HubServer server(bus, socketPath);
    std::string error;
    // A start failure exits 1 before the loop, so the signals are waited for only while serving.
    if (!server.Start(error)) return Failure(error);
    std::cerr << "halvorn-vdev: serving on " << socketPath << std::endl;

    int received = 0;
    // sigwait returns 0 once SIGINT or SIGTERM arrives; nonzero results are retried.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    server.Stop();
    return 0;
}

int Client(const std::string& socketPath, const std::vector<std::string>& args) {
    // args[0] is the verb and args[1] usually the device name; count is the number of words after
    // the verb.
    const std::string& verb = args[0];
    const std::size_t count = args.size() - 1;
    RemoteHub hub(socketPath);
    if (verb == "list") {
        if (count != 0) return UsageError("list takes no arguments");
        // Prints only the interfaces member of the answer.
        return Report(hub.ListInterfaces(), "interfaces");
    }
    if (verb == "plug") {
        if (count < 1) return UsageError("plug needs a KIND");
        std::string name;
        std::size_t next = 2;
        // The word after KIND is the name unless it contains '=': "plug mouse left dpiStep=50"
        // names it left, and "plug mouse dpiStep=50" leaves the name empty.
        if (count >= 2 && args[2].find('=') == std::string::npos) {
            name = args[2];
            next = 3;
        }
        Json::Value options(Json::objectValue);
        for (std::size_t i = next; i < args.size(); ++i) {
            std::string key, value;
            if (!SplitAssignment(args[i], key, value)) {
                return UsageError("expected OPTION=VALUE, got " + args[i]);
            }
            // Values are typed by OptionValue: "hasFnKey=true" sends a bool and "version=0x0102"
            // sends 258.
            options[key] = OptionValue(value);
        }
        HubReply reply = hub.Plug(args[1], name, options);
        if (!reply.ok) return Failure(reply.error);
        Json::Value out(Json::objectValue);
        // Prints only name and remembered from the answer body.
        out["name"] = reply.body["name"];
        out["remembered"] = reply.body["remembered"];
        PrintJson(out);
        return 0;
    }
    if (verb == "reset") {
        if (count != 1) return UsageError("reset needs a NAME");
        // Prints the input reports the reset made the device send.
        return Report(hub.Reset(args[1]), "reports");
    }
    if (verb == "unplug") {
        if (count != 1) return UsageError("unplug needs a NAME");
        // Prints {"ok": true} on success.
        return Report(hub.Unplug(args[1]), "");
    }
    if (verb == "dump") {
        if (count != 1) return UsageError("dump needs a NAME");
        return Report(hub.Dump(args[1]), "dump");
    }
    if (verb == "fault") {
        if (count < 2) return UsageError("fault needs a NAME and KEY=VALUE settings");
        std::string error;
        // Everything after the name becomes one faults object, so several settings go in a single
        // request.
        auto faults = FaultsFromArgs({args.begin() + 2, args.end()}, error);
        if (!faults) return UsageError(error);
        return Report(hub.ChangeFaults(args[1], *faults), "faults");
    }
    if (verb == "profile") {
        if (count != 2 && count != 3) return UsageError("profile needs NAME PROFILE [0x10|0x11]");
        auto profile = ParseInteger(args[2]);
        // The client bounds the profile to a byte; whether the device has that profile is left to
        // the device.
        if (!profile || *profile < 0 || *profile > 255) return UsageError("bad profile " + args[2]);
        Json::Value action(Json::objectValue);
        action["action"] = "profile";
        action["profile"] = static_cast<int>(*profile);
        if (count == 3) {
            auto page = ParseInteger(args[3]);
            if (!page || (*page != 0x10 && *page != 0x11)) {
                return UsageError("bad usage page " + args[3] + " (0x10 or 0x11)");
            }
            action["page"] = static_cast<int>(*page);
        }
        return Report(hub.Act(args[1], action), "reports");
    }
    if (verb == "sync") {
        if (count != 1 && count != 2) return UsageError("sync needs NAME [0x401|0x402]");
        Json::Value action(Json::objectValue);
        action["action"] = "sync";
        if (count == 2) {
            auto usage = ParseInteger(args[2]);
            // The client accepts 0x402 as well, but a mouse pad's own action handler refuses it.
            if (!usage || (*usage != 0x401 && *usage != 0x402)) {
                return UsageError("bad sync usage " + args[2] + " (0x401 or 0x402)");
            }
            action["usage"] = static_cast<int>(*usage);
        }
        return Report(hub.Act(args[1], action), "reports");
    }
    if (verb == "key") {
        // Exactly three words: the name, a key index from 0 to 255 and one of the three events.
        if (count != 3) return UsageError("key needs NAME KEY press|release|tap");
        auto key = ParseInteger(args[2]);
        if (!key || *key < 0 || *key > 255) return UsageError("bad key index " + args[2]);
        if (args[3] != "press" && args[3] != "release" && args[3] != "tap") {
            return UsageError("bad key event " + args[3] + " (press, release or tap)");
        }
        Json::Value action(Json::objectValue);
        action["action"] = "key";
        action["key"] = static_cast<int>(*key);
        action["event"] = args[3];
        return Report(hub.Act(args[1], action), "reports");
    }
    if (verb == "dpi") {
        if (count != 2) return UsageError("dpi needs NAME STAGE");
        auto stage = ParseInteger(args[2]);
        // 0 to 15 is the client's bound; whether the stage is enabled is checked by the device.
        if (!stage || *stage < 0 || *stage > 15) return UsageError("bad DPI stage " + args[2]);
        Json::Value action(Json::objectValue);
        action["action"] = "dpi";
        action["stage"] = static_cast<int>(*stage);
        return Report(hub.Act(args[1], action), "reports");
    }
    if (verb == "click") {
        if (count != 1) return UsageError("click needs a NAME");
        Json::Value action(Json::objectValue);
        action["action"] = "click";
        return Report(hub.Act(args[1], action), "reports");
    }
    if (verb == "battery") {
        if (count != 2) return UsageError("battery needs NAME LEVEL");
        auto level = ParseInteger(args[2]);
        // The full byte range, the same one PowerState::Act accepts, so values over 100 pass.
        if (!level || *level < 0 || *level > 255) return UsageError("bad battery level " + args[2]);
        Json::Value action(Json::objectValue);
        action["action"] = "battery";
        action["level"] = static_cast<int>(*level);
        return Report(hub.Act(args[1], action), "");
    }
    if (verb == "charging") {
        // The names are checked here as well as by PowerState::ChargeNamed, so a typo fails before
        // any request is made.
        if (count != 2 || (args[2] != "on" && args[2] != "off" && args[2] != "full")) {
            return UsageError("charging needs NAME on|off|full");
        }
        Json::Value action(Json::objectValue);
        action["action"] = "charging";
        action["state"] = args[2];
        return Report(hub.Act(args[1], action), "");
    }
    if (verb == "reach") {
        if (count != 2 || (args[2] != "in" && args[2] != "out")) {
            return UsageError("reach needs NAME in|out");
        }
        Json::Value action(Json::objectValue);
        action["action"] = "reach";
        // Sent as a bool, the only form the receiver's reach action accepts.
        action["in"] = args[2] == "in";
        return Report(hub.Act(args[1], action), "");
    }
    if (verb == "phone") {
        if (count != 2) return UsageError("phone needs NAME none|iphone|samsung|other|TYPE");
        Json::Value action(Json::objectValue);
        action["action"] = "phone";
        // A number is range-checked and sent as an integer; any other word goes as a name for the
        // device to resolve. "2" and "samsung" both reach type 2 on a mouse pad.
        if (auto type = ParseInteger(args[2])) {
            if (*type < 0 || *type > 255) return UsageError("bad phone type " + args[2]);
            action["type"] = static_cast<int>(*type);
        } else {
            action["type"] = args[2];
        }
        return Report(hub.Act(args[1], action), "");
    }
    if (verb == "sleep" || verb == "power-loss") {
        if (count != 1) return UsageError(verb + " needs a NAME");
        Json::Value action(Json::objectValue);
        // The verb itself becomes the action name, so the device sees "sleep" or "power-loss".
        action["action"] = verb;
        return Report(hub.Act(args[1], action), "");
    }
    if (verb == "input") {
        if (count != 3) return UsageError("input needs NAME INTERFACE HEX");
        auto interfaceNumber = ParseInteger(args[2]);
        // Parsed before the interface number is checked, but both must pass before anything is
        // sent.
        auto report = halvorn::hid::ParseHexText(args[3]);
        if (!interfaceNumber || *interfaceNumber < 0 || *interfaceNumber > 255) {
            return UsageError("bad interface number " + args[2]);
        }
        // An empty report is refused as well as one that is not valid hex.
        if (!report || report->empty()) return UsageError("bad report " + args[3]);
        return Report(hub.SendInput(args[1], static_cast<int>(*interfaceNumber), *report), "");
    }
    // Reached only by verbs not matched above.
    return UsageError("unknown command " + verb);
}

}  // namespace

int main(int argc, char** argv) {
    // The default comes from DefaultSocketPath; --socket in either form replaces it.
    std::string socketPath = halvorn::hid::DefaultSocketPath();
    std::vector<std::string> plugs;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help wins wherever it appears, even after a command or a bad option.
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // Options can sit anywhere, before or after the verb, and every other word is kept in
        // order as the command. The conditional evaluates only one branch, so a slot is added to
        // plugs only for --plug, and the next word fills socketPath or that slot.
        if (arg == "--socket" || arg == "--plug") {
            if (i + 1 >= argc) return UsageError(arg + " needs a value");
            (arg == "--socket" ? socketPath : plugs.emplace_back()) = argv[++i];
        } else if (arg.rfind("--socket=", 0) == 0) {
            // 9 is the length of "--socket=", and the 7 below is the length of "--plug=".
            socketPath = arg.substr(9);
        } else if (arg.rfind("--plug=", 0) == 0) {
            plugs.push_back(arg.substr(7));
        } else {
            args.push_back(std::move(arg));
        }
    }
    // Even serve needs a word; "--socket PATH" alone is a usage error.
    if (args.empty()) return UsageError("no command given");
    if (args[0] == "serve") {
        // Extra words after serve are refused instead of being ignored.
        if (args.size() != 1) return UsageError("serve takes only --socket and --plug");
        return Serve(socketPath, plugs);
    }
    // --plug given with any other command is refused rather than ignored.
    if (!plugs.empty()) return UsageError("--plug belongs to serve");
    if (args[0] == "identifiers") {
        if (args.size() != 1) return UsageError("identifiers takes no arguments");
        // Needs no server, so no socket is opened.
        std::cout << halvorn::vdev::EmulatorDeviceFile();
        return 0;
    }
    // Every other verb, including an unknown one, goes to Client, which reports unknown verbs.
    return Client(socketPath, args);
}
