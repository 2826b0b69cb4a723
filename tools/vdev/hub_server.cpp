/*
 * Serves a Unix socket through which clients drive the virtual bus with JSON requests. Start binds
 * the socket, reclaiming a stale one left at the path, limits it to the owner and runs Serve on a
 * thread. Stop wakes that thread through an eventfd, joins it and unlinks the socket only if it is
 * still the one this server created. Serve polls the wake fd, the listener and every client,
 * passes each complete message to Handle and sends one reply per message. Watchers also get a
 * "changed" line whenever the set of plugged device names changes.
 */
#include "tools/vdev/hub_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/hid/hex_text.h"
#include "platform/hid/hub_wire.h"
#include "tools/vdev/firmware_factory.h"
#include "tools/vdev/hub_faults.h"

namespace halvorn::vdev {

namespace {

// A connection accepted while 64 clients are open is not kept.
constexpr std::size_t kMaxClients = 64;
// Every reply and every "changed" notice gets at most this long; a failed send drops the client.
constexpr int kSendTimeoutMs = 2000;
// While someone watches, the bus is looked at this often: a device can also
// leave by itself (a fault), without a request that would wake the server.
constexpr int kWatchCheckMs = 20;

Json::Value Fail(const std::string& error) {
    Json::Value reply(Json::objectValue);
    reply["ok"] = false;
    reply["error"] = error;
    return reply;
}

Json::Value Ok() {
    Json::Value reply(Json::objectValue);
    reply["ok"] = true;
    return reply;
}

// The device a request names, by "name" or "device".
std::string DeviceName(const Json::Value& request) {
    // "name" is tried before "device", and values that are not strings are skipped; neither gives
    // an empty name.
    for (const char* key : {"name", "device"}) {
        if (request[key].isString()) return request[key].asString();
    }
    return {};
}

// Input reports a device sent: [{"interface", "data": hex}].
Json::Value ReportsToJson(const std::vector<ReceivedReport>& sent) {
    Json::Value reports(Json::arrayValue);
    for (const ReceivedReport& report : sent) {
        Json::Value entry(Json::objectValue);
        entry["interface"] = report.interfaceNumber;
        entry["data"] = hid::HexText(report.data);
        reports.append(std::move(entry));
    }
    return reports;
}

// The path must leave room for the terminating NUL in sun_path. If the address is in use, an
// existing path is replaced only when it is a socket that no server answers on.
bool BindSocket(int fd, const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path is empty or too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    auto bindOnce = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (bindOnce()) return true;
    if (errno != EADDRINUSE) {
        error = "cannot bind " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
        error = path + " exists and is not a socket";
        return false;
    }
    std::string probeError;
    // A successful connect means a live server owns the path, so it is left alone.
    if (hid::ConnectHubSocket(path, probeError)) {
        error = "a halvorn-vdev server already serves " + path;
        return false;
    }
    // Nobody listens: a server died without removing its socket.
    ::unlink(path.c_str());
    if (!bindOnce()) {
        error = "cannot bind " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

HubServer::HubServer(VirtualBus& bus, std::string socketPath)
    : bus_(bus), path_(std::move(socketPath)) {}

HubServer::~HubServer() { Stop(); }

bool HubServer::Start(std::string& error) {
    if (listen_) {
        error = "already serving";
        return false;
    }
    // The listener is non-blocking, so accept4 cannot stall the serve loop.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd || !wake) {
        error = std::string("cannot create sockets: ") + std::strerror(errno);
        return false;
    }
    if (!BindSocket(fd.Get(), path_, error)) return false;
    // Only this user may drive the devices.
    ::chmod(path_.c_str(), 0600);
    struct stat info {};
    // The inode is remembered so that Stop unlinks only this server's socket, not one bound later
    // at the same path by another server.
    socketInode_ = ::lstat(path_.c_str(), &info) == 0 ? info.st_ino : 0;
    if (::listen(fd.Get(), 16) != 0) {
        error = "cannot listen on " + path_ + ": " + std::strerror(errno);
        ::unlink(path_.c_str());
        return false;
    }
    listen_ = std::move(fd);
    wake_ = std::move(wake);
    // The thread starts only after listen_ and wake_ are set, because Serve reads both.
    thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
    return true;
}

// Does nothing if the server never started. The eventfd write is needed because poll may be
// waiting with no timeout.
void HubServer::Stop() {
    if (!listen_) return;
    thread_.request_stop();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    listen_.Reset();
    wake_.Reset();
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == socketInode_) ::unlink(path_.c_str());
}

// What a watcher is told about: the plugged devices by name.
std::vector<std::string> HubServer::PluggedNames() const { return bus_.Names(); }

// plugged holds the last name list sent to watchers, and a notice goes out only when PluggedNames
// differs from it. watching runs parallel to clients, index for index.
void HubServer::Serve(std::stop_token stop) {
    std::vector<std::unique_ptr<hid::HubChannel>> clients;
    std::vector<bool> watching;
    std::vector<pollfd> fds;
    std::vector<std::string> plugged = PluggedNames();
    while (!stop.stop_requested()) {
        fds.clear();
        // The order matters: the wake fd is at 0, the listener at 1, and client i at i + 2.
        fds.push_back({wake_.Get(), POLLIN, 0});
        fds.push_back({listen_.Get(), POLLIN, 0});
        for (const auto& client : clients) fds.push_back({client->Fd(), POLLIN, 0});
        // Polling runs with a timeout only while some client watches, so unrequested changes are
        // still noticed. Otherwise it waits indefinitely.
        const bool anyWatcher = std::find(watching.begin(), watching.end(), true) != watching.end();
        // Bounded by the eventfd that Stop writes.
        if (::poll(fds.data(), fds.size(), anyWatcher ? kWatchCheckMs : -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The eventfd is written only by Stop, so the loop condition ends the thread next.
        if (fds[0].revents & POLLIN) continue;  // stop requested
        // Clients are only marked here and erased after the loop, so fds indices stay aligned with
        // clients while the loop runs.
        std::vector<bool> drop(clients.size(), false);
        // Watchers hear of a change before the one who made it gets its
        // answer: whoever lists after a plug or unplug sees it.
        auto tellWatchers = [&](std::vector<bool>& dropped) {
            std::vector<std::string> now = PluggedNames();
            if (now == plugged) return;
            plugged = std::move(now);
            Json::Value changed(Json::objectValue);
            changed["changed"] = true;
            for (std::size_t w = 0; w < clients.size(); ++w) {
                if (watching[w] && !dropped[w] && !clients[w]->Send(changed, -1, kSendTimeoutMs)) {
                    dropped[w] = true;
                }
            }
        };
        for (std::size_t i = 0; i < clients.size(); ++i) {
            if (fds[i + 2].revents == 0) continue;
            hid::HubChannel& client = *clients[i];
            // One Fill per wake-up; the inner loop then drains every complete message already
            // buffered, ending when TakeMessage returns Timeout.
            hid::HubChannel::Status filled = client.Fill();
            Json::Value request;
            UniqueFd ignored;
            for (;;) {
                hid::HubChannel::Status status = client.TakeMessage(request, &ignored);
                if (status == hid::HubChannel::Status::Timeout) break;
                Json::Value reply;
                UniqueFd passFd;
                // A watch request is answered here without going through Handle.
                if (status == hid::HubChannel::Status::Message && request["op"] == "watch") {
                    // The connection stays open; a "changed" line follows
                    // each change of the plugged devices.
                    watching[i] = true;
                    reply = Ok();
                } else if (status == hid::HubChannel::Status::Message) {
                    reply = Handle(request, passFd);
                    // Watchers are told before the requester's reply goes out.
                    tellWatchers(drop);
                } else {
                    reply = Fail(status == hid::HubChannel::Status::TooLong ? "message too long"
                                                                            : "not a JSON object");
                }
                // A too-long message is answered with an error and its client then dropped, as is
                // any client whose send fails.
                if (!client.Send(reply, passFd.Get(), kSendTimeoutMs) ||
                    status == hid::HubChannel::Status::TooLong) {
                    drop[i] = true;
                    break;
                }
            }
            // Closed and Error are acted on only after the messages already buffered have been
            // answered.
            if (filled == hid::HubChannel::Status::Closed ||
                filled == hid::HubChannel::Status::Error) {
                drop[i] = true;
            }
        }
        // Catches changes no request caused, such as a device leaving through a fault, seen on a
        // timeout wake.
        tellWatchers(drop);
        // Erasing from the back keeps the remaining indices valid for clients and watching alike.
        for (std::size_t i = clients.size(); i-- > 0;) {
            if (!drop[i]) continue;
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            watching.erase(watching.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // New clients are accepted after the removals and get their first poll in the next pass.
        if (fds[1].revents & POLLIN) {
            UniqueFd accepted(::accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (accepted && clients.size() < kMaxClients) {
                clients.push_back(std::make_unique<hid::HubChannel>(std::move(accepted)));
                watching.push_back(false);
            }
        }
    }
}

// list and plug need no device. Every other op needs a known device: dump, faults and reset work
// even when it is unplugged, and the rest need it plugged. Only connect fills passFd, which Serve
// sends along with the reply.
Json::Value HubServer::Handle(const Json::Value& request, UniqueFd& passFd) {
    const std::string op = request["op"].isString() ? request["op"].asString() : "";
    const std::string name = DeviceName(request);

    if (op == "list") {
        Json::Value reply = Ok();
        Json::Value& list = reply["interfaces"] = Json::Value(Json::arrayValue);
        for (const hid::VirtualInterface& interface : bus_.List()) {
            list.append(hid::InterfaceToJson(interface));
        }
        return reply;
    }
    if (op == "plug") {
        if (!request["kind"].isString()) return Fail("plug needs a \"kind\"");
        const std::string kind = request["kind"].asString();
        // Without a name, the kind also serves as the name.
        const std::string wanted = name.empty() ? kind : name;
        // A known but unplugged device under this name comes back as it was. Its kind must match,
        // and no options other than null or {} are allowed.
        if (auto known = bus_.Find(wanted); known && !known->Plugged()) {
            // The same device again: its build and memory are what it had.
            if (known->Kind() != kind) {
                return Fail(wanted + " is a " + known->Kind() + ", not a " + kind + "; plug the " +
                            kind + " under another name");
            }
            const Json::Value& options = request["options"];
            if (!options.isNull() && !(options.isObject() && options.empty())) {
                return Fail(wanted +
                            " comes back with the memory and options it had: plug it "
                            "without options, or plug a new " +
                            kind + " under another name");
            }
            if (!bus_.Replug(wanted)) return Fail("cannot plug " + wanted + " in again");
            Json::Value reply = Ok();
            reply["name"] = wanted;
            reply["remembered"] = true;
            return reply;
        }
        std::string error;
        std::unique_ptr<Firmware> firmware;
        const auto deviceKind = ReceiverDeviceKind(kind);
        // The option named after the device kind must name an existing device of that kind. It is
        // removed from the options before they reach MakeReceiver, and the receiver then shares
        // that device's firmware.
        if (deviceKind && request["options"].isObject() &&
            request["options"].isMember(*deviceKind)) {
            // A receiver for a device known by name (plugged on its cable or
            // not): the two connections reach one device with one memory.
            Json::Value options = request["options"];
            Json::Value deviceName;
            options.removeMember(*deviceKind, &deviceName);
            auto device = deviceName.isString() ? bus_.Find(deviceName.asString()) : nullptr;
            if (!device || device->Kind() != *deviceKind) {
                return Fail("option " + *deviceKind + " must name a " + *deviceKind +
                            " plugged before");
            }
            firmware = MakeReceiver(kind, options, device->ShareFirmware(), error);
        } else {
            firmware = MakeFirmware(kind, request["options"], error);
        }
        if (!firmware) return Fail(error);
        // The requested name may be empty, so the reply carries the name the bus gave the device.
        auto device = bus_.Plug(name, std::move(firmware));
        Json::Value reply = Ok();
        reply["name"] = device->Name();
        reply["remembered"] = false;
        return reply;
    }
    if (op.empty()) return Fail("request without \"op\"");
    if (op != "connect" && op != "unplug" && op != "dump" && op != "faults" && op != "input" &&
        op != "act" && op != "reset") {
        return Fail("unknown op " + op);
    }

    std::shared_ptr<VirtualDevice> device = name.empty() ? nullptr : bus_.Find(name);
    if (!device) return Fail("unknown device " + (name.empty() ? std::string("(none)") : name));
    if (op == "dump") {
        Json::Value reply = Ok();
        reply["dump"] = device->Dump();
        return reply;
    }
    if (op == "faults") {
        std::string error;
        bool valid = true;
        // The faults the device holds after the change are returned; when validation fails,
        // ApplyFaultsJson has left them unchanged.
        Faults faults = device->ModifyFaults(
            [&](Faults& current) { valid = ApplyFaultsJson(request["faults"], current, error); });
        if (!valid) return Fail(error);
        Json::Value reply = Ok();
        reply["faults"] = FaultsToJson(faults);
        return reply;
    }
    if (op == "reset") {
        std::vector<ReceivedReport> sent;
        // The reply lists the input reports the device sent during the reset, and whether it is
        // still plugged.
        bus_.Reset(name, &sent);
        Json::Value reply = Ok();
        reply["plugged"] = device->Plugged();
        reply["reports"] = ReportsToJson(sent);
        return reply;
    }
    if (!device->Plugged()) return Fail("device " + name + " is unplugged");
    if (op == "unplug") {
        device->Unplug();
        return Ok();
    }
    if (op == "act") {
        if (!request["action"].isObject()) return Fail("act needs an \"action\" object");
        std::string error;
        std::vector<ReceivedReport> sent;
        if (!device->Act(request["action"], error, &sent)) return Fail(error);
        Json::Value reply = Ok();
        reply["reports"] = ReportsToJson(sent);
        return reply;
    }
    // connect and input need an interface number among the device's own interfaces.
    if (!request["interface"].isInt()) return Fail(op + " needs an \"interface\" number");
    int interfaceNumber = request["interface"].asInt();
    bool hasInterface = false;
    for (const InterfaceSpec& iface : device->Interfaces()) {
        hasInterface = hasInterface || iface.number == interfaceNumber;
    }
    if (!hasInterface) {
        return Fail("device " + name + " has no interface " + std::to_string(interfaceNumber));
    }
    if (op == "connect") {
        // The reply only says "fd": true; the descriptor itself travels with the reply through
        // passFd.
        passFd = device->Connect(interfaceNumber);
        if (!passFd) return Fail("cannot connect to " + name);
        Json::Value reply = Ok();
        reply["fd"] = true;
        return reply;
    }
    // input
    auto report = request["report"].isString() ? hid::ParseHexText(request["report"].asString())
                                               : std::nullopt;
    // A missing, unparsable or empty hex string is rejected before anything is sent.
    if (!report || report->empty()) return Fail("input needs a \"report\" in hexadecimal");
    device->SendInputReport(interfaceNumber, std::move(*report));
    return Ok();
}

}  // namespace halvorn::vdev
