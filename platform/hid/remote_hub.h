#pragma once

// The client of a halvorn-vdev server: the VirtualHub the program's virtual
// backend uses when the emulators run in another process, and the calls the
// command-line client makes. Each call opens its own short connection, so a
// server that restarts is simply found again; every wait is bounded. List
// also keeps one watch connection open and asks again only after the server
// reported a change on it (or the connection ended), so that the device
// watcher's frequent passes cost nothing while nothing changes.

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/hid/hub_wire.h"
#include "platform/hid/virtual_hub.h"

namespace halvorn::hid {

struct HubReply {
    bool ok = false;
    Json::Value body;   // the whole answer
    std::string error;  // why not ok: the server's message, or the connection's failure
    UniqueFd fd;        // the descriptor that came with the answer, if any
};

class RemoteHub : public VirtualHub {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit RemoteHub(std::string socketPath = DefaultSocketPath(),
                       int timeoutMs = kDefaultTimeoutMs);

    const std::string& SocketPath() const { return path_; }

    // None when the server is unreachable.
    std::vector<VirtualInterface> List() override;
    UniqueFd Connect(const std::string& device, int interfaceNumber) override;

    // How often List asked the server, for tests and diagnostics.
    int ListFetches() const { return listFetches_.load(); }

    // One request and its answer.
    HubReply Call(const Json::Value& request) const;

    HubReply ListInterfaces() const;  // "interfaces"
    HubReply Plug(const std::string& kind, const std::string& name,
                  const Json::Value& options = Json::Value()) const;  // "name"
    HubReply Unplug(const std::string& name) const;
    HubReply Reset(const std::string& name) const;  // "plugged", "reports"
    HubReply Dump(const std::string& name) const;   // "dump"
    HubReply ChangeFaults(const std::string& name, const Json::Value& faults) const;  // "faults"
    HubReply SendInput(const std::string& device, int interfaceNumber,
                       std::span<const uint8_t> report) const;
    // An action on the device itself ({"action": NAME, ...}); "reports".
    HubReply Act(const std::string& device, const Json::Value& action) const;

private:
    std::vector<VirtualInterface> FetchList();
    // Whether the cached list may be stale: a change was reported, or the
    // watch connection is gone (then it is opened again).
    bool ListMayHaveChanged();

    std::string path_;
    int timeoutMs_;
    std::mutex listMutex_;
    std::optional<HubChannel> watch_;
    std::optional<std::vector<VirtualInterface>> cachedList_;
    std::atomic<int> listFetches_{0};
};

}  // namespace halvorn::hid
