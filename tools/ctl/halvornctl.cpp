// halvornctl: the command line of the running program's device API, and
// diagnostics of the device layer that open the devices themselves.

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_identifiers.h"
#include "device/report_protocol.h"
#include "device/supported_interfaces.h"
#include "device/udev_rule.h"
#include "platform/fs/data_folders.h"
#include "platform/hid/hidraw_backend.h"
#include "platform/hid/remote_hub.h"
#include "platform/hid/virtual_backend.h"
#include "platform/trace/trace.h"
#include "tools/ctl/api_client.h"
#include "tools/ctl/api_commands.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/virtual_bus.h"

namespace halvorn {
namespace {

// Printed whole by --help, and after the message of every usage error in main.
constexpr const char* kUsage =
    "usage: halvornctl [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Through the running halvorn-device (its device API on the session bus):\n"
    "  status [DEVICE]          the devices and their settings\n"
    "  get DEVICE PROPERTY      one setting (see status for their names)\n"
    "  profile DEVICE list      the profiles, the current one marked *\n"
    "  profile DEVICE select NAME | rename NAME | import FILE | export FILE\n"
    "  profile DEVICE add | copy | delete | reset\n"
    "  light DEVICE [--effect NAME] [--brightness 0-4] [--speed 0-4]\n"
    "               [--direction 0|1] [--colour #rrggbb] [--multicolour on|off]\n"
    "  key-colour DEVICE KEY #rrggbb   a key's own colour (custom_keys effect)\n"
    "  assign DEVICE KEY CODE|default  a key's function (CODE tt:hh:ll, see Assignments)\n"
    "  assign-macro DEVICE KEY MACRO   a key plays the macro\n"
    "  macro DEVICE list | import FILE | export NAME FILE\n"
    "  dpi DEVICE list                 the mouse's DPI stages (0-4), the current marked *\n"
    "  dpi DEVICE set STAGE DPI | on STAGE | off STAGE | current STAGE | colour STAGE #rrggbb\n"
    "  polling DEVICE [RATE]           the mouse's polling rate in Hz, or set it\n"
    "  recoil DEVICE show GUN | reset GUN | import GUN FILE | export GUN FILE\n"
    "  recoil DEVICE set GUN BULLET X Y DELAY   a bullet of a gun (0-3) in its file\n"
    "                (bullet 0-29; X, Y -255 to 255, negative left and up; DELAY ms)\n"
    "  recoil DEVICE save              the four guns' patterns written to the mouse\n"
    "  eq DEVICE [PRESET | custom [NAME]]  a headset's equaliser; none: the list,\n"
    "               the current one marked *\n"
    "  mic DEVICE [--mute on|off] [--level 0-100]      a headset's microphone\n"
    "  monitor DEVICE [--mute on|off] [--level 0-100]  hearing one's own voice\n"
    "  voice DEVICE [--enable on|off] [--type NAME]    the voice effect\n"
    "\n"
    "  --json     print results as JSON, for scripts\n"
    "  --start    start halvorn-device in the tray when it is not running\n"
    "\n"
    "Diagnostics (open the devices directly; not while halvorn-device runs):\n"
    "  list   the supported HID interfaces found: path, device kind, collection role\n"
    "  info   the keyboard's 34-byte information block, in hexadecimal\n"
    "  udev-rule  the udev rule that gives the person at the seat access to the\n"
    "             supported devices, for the identifiers in force\n"
    "  devices  the USB identifiers in force for each device kind and where each comes\n"
    "           from (built in, the system devices.json beside the default data, or the\n"
    "           user's in the configuration folder); refused files and entries are told\n"
    "\n"
    "  --virtual  use an emulated keyboard in this process instead of /dev/hidraw*\n"
    "  --vdev[=SOCKET]  use the devices of a running halvorn-vdev (default: $HALVORN_VDEV,\n"
    "             else $HALVORN_VDEV_SOCKET, else $XDG_RUNTIME_DIR/halvorn-vdev.sock);\n"
    "             HALVORN_VDEV alone selects it too, as it does for halvorn-device\n"
    "  --all      (list) also show interfaces the program does not drive, and why an\n"
    "             interface cannot be used at all\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit codes: 0 done, 1 failed (the device refused or could not be written),\n"
    "2 bad command line, 3 nothing found (no device, no such device or property),\n"
    "4 halvorn-device not running, 5 an argument refused by the program,\n"
    "6 a file could not be read or written, 7 not possible now.\n";

// Hidraw opens the system's hidraw nodes. InProcess (--virtual) builds an emulated keyboard bus in
// this process. Vdev talks to a running halvorn-vdev over its socket.
enum class Source { Hidraw, InProcess, Vdev };

// Taken from ctl::Failure, so the diagnostics report "nothing found" with the same number as the
// device API commands.
constexpr int kNothingFound = static_cast<int>(ctl::Failure::kNotFound);

// Where the devices come from: the system's hidraw nodes, or emulators.
struct Devices {
    // Set only for the emulated sources. The backend is built over *hub, and members are destroyed
    // in reverse order, so the backend goes before the hub it was given.
    std::unique_ptr<hid::VirtualHub> hub;
    std::unique_ptr<hid::Backend> backend;
};

// When halvorn-vdev cannot be reached, this returns with no backend, and main turns that into exit
// code 1.
Devices OpenDevices(Source source, const std::string& socket) {
    Devices d;
    switch (source) {
        case Source::InProcess: {
            auto bus = std::make_unique<vdev::VirtualBus>();
            // The in-process bus carries just one emulated keyboard, plugged under the name
            // "keyboard".
            bus->Plug("keyboard", vdev::MakeKeyboard());
            d.hub = std::move(bus);
            break;
        }
        case Source::Vdev: {
            // An empty socket lets RemoteHub pick its default path. ListInterfaces is a probe, so
            // an unreachable daemon is reported here with its socket path instead of failing later
            // during enumeration.
            auto remote = socket.empty() ? std::make_unique<hid::RemoteHub>()
                                         : std::make_unique<hid::RemoteHub>(socket);
            if (hid::HubReply reply = remote->ListInterfaces(); !reply.ok) {
                std::fprintf(stderr, "halvornctl: cannot reach halvorn-vdev at %s: %s\n",
                             remote->SocketPath().c_str(), reply.error.c_str());
                return d;
            }
            d.hub = std::move(remote);
            break;
        }
        case Source::Hidraw:
            d.backend = std::make_unique<hid::HidrawBackend>();
            // Returns early because Hidraw has no hub; falling through would dereference a null
            // hub.
            return d;
    }
    // Only the two emulated sources reach this point, and both have set the hub.
    d.backend = std::make_unique<hid::VirtualBackend>(*d.hub);
    return d;
}

struct Match {
    hid::InterfaceInfo info;
    // Index into SupportedInterfaces() of the row this interface matches; none for interfaces the
    // program does not drive.
    std::optional<std::size_t> row;
};

// None only when enumeration itself fails; an empty vector means enumeration worked but found
// nothing. Each interface is moved into its Match.
std::optional<std::vector<Match>> Scan(hid::Backend& backend) {
    std::vector<hid::InterfaceInfo> found;
    if (!backend.Enumerate(found)) return std::nullopt;
    std::vector<Match> matches;
    for (hid::InterfaceInfo& info : found) {
        // The interface and collection numbers are narrowed to 16 bits for the table lookup.
        auto row = FindSupportedRow(info.attributes.vendorId, info.attributes.productId,
                                    static_cast<uint16_t>(info.interfaceNumber),
                                    static_cast<uint16_t>(info.collectionNumber), info.usagePage,
                                    info.usage);
        matches.push_back({std::move(info), row});
    }
    return matches;
}

// Prints one line per interface: path, device kind, role, and usage page:usage. Unmatched
// interfaces appear only with --all, with "-" for kind and role. Returns 1 when enumeration fails
// and kNothingFound when no line was printed.
int List(hid::Backend& backend, bool all) {
    auto matches = Scan(backend);
    if (!matches) {
        std::fprintf(stderr, "halvornctl: cannot enumerate the HID interfaces\n");
        return 1;
    }
    int shown = 0;
    for (const Match& m : *matches) {
        if (!m.row && !all) continue;
        // An interface with an unusable reason prints that reason in place of its kind and usage,
        // whether or not it matched a row.
        if (!m.info.unusable.empty()) {
            std::printf("%-60s %-20s %-9s unusable: %s\n", m.info.path.c_str(), "-", "-",
                        m.info.unusable.c_str());
            ++shown;
            continue;
        }
        std::string kind = "-", role = "-";
        if (m.row) {
            const InterfaceSlot& slot = SupportedInterfaces()[*m.row];
            kind = DeviceKindName(slot.kind);
            // Any role other than kRoleProtocol is shown as input.
            role = slot.collectionRole == kRoleProtocol ? "protocol" : "input";
        }
        std::printf("%-60s %-20s %-9s %04x:%04x\n", m.info.path.c_str(), kind.c_str(), role.c_str(),
                    m.info.usagePage, m.info.usage);
        ++shown;
    }
    if (shown == 0) {
        std::fprintf(stderr, "halvornctl: no supported interface found\n");
        return kNothingFound;
    }
    return 0;
}

// Takes the first matched protocol collection of a keyboard or keyboard receiver, in enumeration
// order. It opens that interface directly and dumps the information block in hexadecimal.
int Info(hid::Backend& backend) {
    auto matches = Scan(backend);
    if (!matches) {
        std::fprintf(stderr, "halvornctl: cannot enumerate the HID interfaces\n");
        return 1;
    }
    const Match* keyboard = nullptr;
    for (const Match& m : *matches) {
        if (!m.row) continue;
        const InterfaceSlot& slot = SupportedInterfaces()[*m.row];
        if (slot.collectionRole == kRoleProtocol &&
            (slot.kind == device_kind::kKeyboard || slot.kind == device_kind::kKeyboardReceiver)) {
            // Points into *matches, which lives until Info returns.
            keyboard = &m;
            break;
        }
    }
    if (!keyboard) {
        std::fprintf(stderr, "halvornctl: no keyboard found\n");
        return kNothingFound;
    }
    ReportProtocol protocol(backend);
    const bool receiver =
        SupportedInterfaces()[*keyboard->row].kind == device_kind::kKeyboardReceiver;
    // A receiver is paired with the receiver channel and channel mode 2, a wired keyboard with the
    // wired channel and mode 1.
    HidChannel& channel = receiver ? protocol.ReceiverChannel() : protocol.WiredChannel();
    // A failed open is reported with a permissions hint and exit code 1.
    if (!channel.Open(keyboard->info.path, true, true, true, false)) {
        std::fprintf(stderr, "halvornctl: cannot open %s (permissions?)\n",
                     keyboard->info.path.c_str());
        return 1;
    }
    // The protocol is marked open and given its channel mode only once the channel has opened, and
    // before the block is read.
    protocol.SetOpen(true);
    protocol.SetChannelMode(receiver ? 2 : 1);

    std::array<uint8_t, ReportProtocol::kInfoSize> info{};
    const int result = protocol.ReadDeviceInfo(info);
    if (result != kResultOk) {
        std::fprintf(stderr, "halvornctl: reading the information block failed (%d)\n", result);
        return 1;
    }
    std::printf("%s\n", keyboard->info.path.c_str());
    for (std::size_t i = 0; i < info.size(); ++i) {
        // A newline follows every 16th byte and the last byte, and a space follows every other
        // byte; a 34-byte block prints lines of 16, 16 and 2 bytes.
        std::printf("%02x%c", info[i], (i % 16 == 15 || i + 1 == info.size()) ? '\n' : ' ');
    }
    // Byte 5 is printed as the key count and byte 6 times 128 as the macro memory; byte 6 = 0x20
    // gives 4096 bytes.
    std::printf("keys %u, macro memory %u bytes\n", info[5], info[6] * 128u);
    return 0;
}

// The identifiers of the device files, put in force for the other commands;
// what the files have refused is told on stderr.
void LoadIdentifiers() {
    // The sink is replaced only while the files load and passes just the trace lines containing
    // "refused" to stderr. The previous sink is restored afterwards.
    const TraceSink previous = SetTraceSink([](std::string_view text) {
        if (text.find("refused") != std::string_view::npos) {
            std::fprintf(stderr, "halvornctl: %.*s\n", static_cast<int>(text.size()), text.data());
        }
    });
    const FolderEnvironment folders = FolderEnvironment::FromProcess();
    const std::filesystem::path config = ConfigRoot(folders);
    // The loaded set is installed for the rest of the process; main calls this before devices,
    // udev-rule, list and info.
    InstallDeviceIdentifiers(LoadDeviceIdentifiers(FindDefaultDataFolder(), config));
    SetTraceSink(previous);
}

// Prints one line per installed entry: the kind, vid:pid in hexadecimal, and the source name,
// followed by its file when it has one.
int ListIdentifiers() {
    std::printf("%-20s %-9s %s\n", "kind", "vid:pid", "from");
    for (const DeviceIdentifier& e : InstalledDeviceIdentifiers().Entries()) {
        std::string from(IdentifierSourceName(e.source));
        if (!e.file.empty()) from += " " + e.file.string();
        if (e.vendorId == 0 && e.productId == 0) from += " (none: never matches)";
        std::printf("%-20s %04x:%04x %s\n", std::string(DeviceKindName(e.kind)).c_str(), e.vendorId,
                    e.productId, from.c_str());
    }
    return 0;
}

}  // namespace
}  // namespace halvorn

#ifndef HALVORN_VERSION
// Used when the build does not define a version.
#define HALVORN_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using halvorn::Source;
    Source source = Source::Hidraw;
    std::string socket;
    bool all = false;
    bool sourceGiven = false;
    halvorn::ctl::CommandLine line;
    // Prints the message followed by the whole help text on stderr, and returns kUsage's exit
    // code.
    const auto usage = [](const std::string& message) {
        std::fprintf(stderr, "halvornctl: %s\n%s", message.c_str(), halvorn::kUsage);
        return static_cast<int>(halvorn::ctl::Failure::kUsage);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::size_t equals = arg.find('=');
        // Only arguments starting with "--" are split at '=', so "--vdev=/tmp/s" gives the name
        // "--vdev", while a word like "a=b" stays whole as an argument. Options other than --vdev
        // and value options are compared whole, so "--json=1" is an unknown option.
        const std::string_view name = arg.starts_with("--") ? arg.substr(0, equals) : arg;
        if (arg == "--virtual") {
            source = Source::InProcess;
            sourceGiven = true;
        } else if (name == "--vdev") {
            source = Source::Vdev;
            sourceGiven = true;
            if (equals != std::string_view::npos) socket = std::string(arg.substr(equals + 1));
        } else if (arg == "--all") {
            all = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--start") {
            line.start = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(halvorn::kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("halvornctl %s\n", HALVORN_VERSION);
            return 0;
        } else if (halvorn::ctl::TakesValue(name)) {
            if (equals != std::string_view::npos) {
                line.options[std::string(name)] = std::string(arg.substr(equals + 1));
            } else if (i + 1 < argc) {
                line.options[std::string(name)] = argv[++i];
            } else {
                return usage(std::string(name) + " takes a value");
            }
        } else if (arg.starts_with("--")) {
            return usage("unknown option '" + std::string(arg) + "'");
        } else {
            // Every other argument, in order, is the command or one of its arguments, so options
            // can appear anywhere on the line.
            line.words.emplace_back(arg);
        }
    }
    if (line.words.empty()) return usage("no command");
    const std::string command = line.words.front();
    if (halvorn::ctl::IsApiCommand(command)) {
        // A QCoreApplication is made only for the device API commands; the diagnostics below never
        // construct one.
        QCoreApplication app(argc, argv);
        return halvorn::ctl::RunApiCommand(line);
    }
    // Diagnostics take no arguments and refuse the API-only flags. --virtual, --vdev and --all are
    // accepted with any command and are simply unused where they do not apply.
    if (line.words.size() > 1) return usage("'" + command + "' takes no arguments");
    if (!line.options.empty() || line.json || line.start) {
        return usage("--json, --start and the commands' options go with the device API's commands");
    }
    // The emulators the program would drive, as it chooses them.
    if (const char* vdev = std::getenv("HALVORN_VDEV"); !sourceGiven && vdev != nullptr && *vdev) {
        // An explicit --virtual or --vdev wins over HALVORN_VDEV, an empty variable is ignored,
        // and the variable's value becomes the socket path.
        source = Source::Vdev;
        socket = vdev;
    }
    // Loaded before any remaining command, including one refused as unknown just below.
    halvorn::LoadIdentifiers();
    if (command == "devices") return halvorn::ListIdentifiers();
    // The rule needs no device: it is made from the identifiers in force.
    if (command == "udev-rule") {
        std::fputs(halvorn::UdevRuleText(halvorn::SupportedInterfaces()).c_str(), stdout);
        return 0;
    }
    if (command != "list" && command != "info") return usage("unknown command '" + command + "'");
    halvorn::Devices devices = halvorn::OpenDevices(source, socket);
    // OpenDevices has already told stderr why it failed.
    if (!devices.backend) return 1;
    if (command == "list") return halvorn::List(*devices.backend, all);
    return halvorn::Info(*devices.backend);
}
