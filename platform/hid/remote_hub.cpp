/*
 * Implements the client of the hub server. Call opens a fresh connection for each request, sends
 * one line, waits for one answer and turns it into a HubReply. Each named operation only builds
 * its request object and goes through Call. List adds a cache, guarded by listMutex_: a separate
 * watch connection, opened before the fetch, tells ListMayHaveChanged when the cached list must be
 * fetched again. Without a watch, List fetches on every call and caches nothing.
 */
#include "platform/hid/remote_hub.h"

#include <poll.h>

#include "platform/hid/hex_text.h"

namespace halvorn::hid {

namespace {

// Every request starts as an object holding only its op; the caller adds the other keys.
Json::Value Request(const char* op) {
    Json::Value request(Json::objectValue);
    request["op"] = op;
    return request;
}

// Gives the text stored in HubReply::error when Receive fails; Error and any other status share
// the generic message.
const char* StatusText(HubChannel::Status status) {
    switch (status) {
        case HubChannel::Status::Timeout:
            return "the server did not answer in time";
        case HubChannel::Status::Closed:
            return "the server closed the connection";
        case HubChannel::Status::TooLong:
            return "the answer is too long";
        case HubChannel::Status::BadJson:
            return "the answer is not a JSON object";
        default:
            return "the connection failed";
    }
}

}  // namespace

RemoteHub::RemoteHub(std::string socketPath, int timeoutMs)
    : path_(std::move(socketPath)), timeoutMs_(timeoutMs) {}

HubReply RemoteHub::Call(const Json::Value& request) const {
    HubReply reply;
    // When connecting fails, reply.error already holds ConnectHubSocket's reason and ok stays
    // false.
    UniqueFd socket = ConnectHubSocket(path_, reply.error);
    if (!socket) return reply;
    HubChannel channel(std::move(socket));
    // -1: no descriptor goes with a request.
    if (!channel.Send(request, -1, timeoutMs_)) {
        reply.error = "cannot send to the server at " + path_;
        return reply;
    }
    // A descriptor passed with the answer, as a "connect" answer carries, ends up in reply.fd.
    HubChannel::Status status = channel.Receive(reply.body, &reply.fd, timeoutMs_);
    if (status != HubChannel::Status::Message) {
        reply.error = StatusText(status);
        return reply;
    }
    // Only a boolean true under "ok" counts as success; for example, {"ok": 1} or a missing key is
    // a refusal.
    reply.ok = reply.body["ok"].isBool() && reply.body["ok"].asBool();
    if (!reply.ok) {
        reply.error = reply.body["error"].isString() ? reply.body["error"].asString()
                                                     : "the server refused the request";
    } else if (reply.body["fd"].asBool() && !reply.fd) {
        reply.ok = false;
        reply.error = "the server's answer lacks its descriptor";
    }
    return reply;
}

std::vector<VirtualInterface> RemoteHub::List() {
    std::lock_guard lock(listMutex_);
    // A cached list is served while the watch stays quiet; ListMayHaveChanged may drop the watch,
    // which makes the block below open a new one.
    if (cachedList_ && !ListMayHaveChanged()) return *cachedList_;
    cachedList_.reset();
    if (!watch_) {
        // Watch first, then list: a change in between is reported, not lost.
        std::string error;
        UniqueFd socket = ConnectHubSocket(path_, error);
        if (socket) {
            HubChannel channel(std::move(socket));
            Json::Value answer;
            // The watch is kept only when its answer says "ok" true; otherwise the channel closes
            // at the end of this block and the list is fetched without caching.
            if (channel.Send(Request("watch"), -1, timeoutMs_) &&
                channel.Receive(answer, nullptr, timeoutMs_) == HubChannel::Status::Message &&
                answer["ok"].asBool()) {
                watch_.emplace(std::move(channel));
            }
        }
    }
    std::vector<VirtualInterface> list = FetchList();
    // Without a watch no change could be noticed, so nothing is cached and the next call fetches
    // again.
    if (watch_) cachedList_ = list;
    return list;
}

bool RemoteHub::ListMayHaveChanged() {
    if (!watch_) return true;
    pollfd fd{watch_->Fd(), POLLIN, 0};
    // A zero timeout never blocks; nothing readable means no news. A poll error returns -1, not 0,
    // so it also counts as a change.
    if (::poll(&fd, 1, 0) == 0) return false;
    // Read what came; anything but news (the server went away) ends the watch.
    const HubChannel::Status filled = watch_->Fill();
    Json::Value message;
    // The messages themselves are thrown away: any arrival only means the list must be fetched
    // again.
    while (watch_->TakeMessage(message, nullptr) == HubChannel::Status::Message) {
    }
    if (filled == HubChannel::Status::Closed || filled == HubChannel::Status::Error) {
        watch_.reset();
    }
    return true;
}

std::vector<VirtualInterface> RemoteHub::FetchList() {
    ++listFetches_;
    std::vector<VirtualInterface> list;
    HubReply reply = ListInterfaces();
    // An unreachable server or a malformed answer gives an empty list; entries that
    // InterfaceFromJson rejects are skipped one by one.
    if (!reply.ok || !reply.body["interfaces"].isArray()) return list;
    for (const Json::Value& entry : reply.body["interfaces"]) {
        VirtualInterface interface;
        if (InterfaceFromJson(entry, interface)) list.push_back(std::move(interface));
    }
    return list;
}

UniqueFd RemoteHub::Connect(const std::string& device, int interfaceNumber) {
    Json::Value request = Request("connect");
    request["device"] = device;
    request["interface"] = interfaceNumber;
    HubReply reply = Call(request);
    // Failure is an invalid UniqueFd; the reason in reply.error is not passed on.
    return reply.ok ? std::move(reply.fd) : UniqueFd();
}

HubReply RemoteHub::ListInterfaces() const { return Call(Request("list")); }

HubReply RemoteHub::Plug(const std::string& kind, const std::string& name,
                         const Json::Value& options) const {
    Json::Value request = Request("plug");
    request["kind"] = kind;
    // An empty name is left out of the request, and so are null options.
    if (!name.empty()) request["name"] = name;
    if (!options.isNull()) request["options"] = options;
    return Call(request);
}

HubReply RemoteHub::Unplug(const std::string& name) const {
    Json::Value request = Request("unplug");
    request["name"] = name;
    return Call(request);
}

HubReply RemoteHub::Reset(const std::string& name) const {
    Json::Value request = Request("reset");
    request["name"] = name;
    return Call(request);
}

HubReply RemoteHub::Dump(const std::string& name) const {
    Json::Value request = Request("dump");
    request["name"] = name;
    return Call(request);
}

HubReply RemoteHub::ChangeFaults(const std::string& name, const Json::Value& faults) const {
    Json::Value request = Request("faults");
    request["name"] = name;
    request["faults"] = faults;
    return Call(request);
}

HubReply RemoteHub::SendInput(const std::string& device, int interfaceNumber,
                              std::span<const uint8_t> report) const {
    Json::Value request = Request("input");
    request["device"] = device;
    request["interface"] = interfaceNumber;
    // The report bytes travel as hex text inside the JSON line.
    request["report"] = HexText(report);
    return Call(request);
}

HubReply RemoteHub::Act(const std::string& device, const Json::Value& action) const {
    Json::Value request = Request("act");
    request["device"] = device;
    request["action"] = action;
    return Call(request);
}

}  // namespace halvorn::hid
