/*
 * Emulates one HID device by serving its firmware over Unix seqpacket socket pairs from a service
 * thread. The constructor starts that thread, and each Replug starts a fresh one. Connect hands
 * the host one end of a socketpair and wakes the thread through an eventfd. The thread polls the
 * wake descriptor and every connection, and passes each received report to Handle. Handle logs the
 * report, applies the configured faults, asks the firmware for replies and sends each one to every
 * connection on the reply's interface. Reports made outside a request go into pendingInput and are
 * flushed at the top of each loop, in order. Unplug shuts the sockets down so the thread exits;
 * Replug joins it first.
 */
#include "tools/vdev/virtual_device.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/hid/hex_text.h"
#include "tools/vdev/protocol_frame.h"
#include "tools/vdev/shared_firmware.h"

namespace halvorn::vdev {

namespace {

// The log keeps the latest reports only, so that a long-running emulator fed
// light frames does not grow without bound.
constexpr std::size_t kMaxLoggedRequests = 4096;
constexpr std::size_t kReceiveBufferSize = 4096;

using Outgoing = std::pair<int, std::vector<uint8_t>>;

// Gathers the firmware's replies in memory, so that faults can rewrite them and latency can be
// applied before anything is sent.
class CollectingSink : public ReportSink {
public:
    void Send(int interfaceNumber, std::vector<uint8_t> report) override {
        reports.emplace_back(interfaceNumber, std::move(report));
    }
    std::vector<Outgoing> reports;
};

bool IsProtocolFrame(std::span<const uint8_t> report) {
    // Only reports of exactly kFrameSize bytes that begin with kFrameReportId count as protocol
    // frames; any other report reaches the firmware with no faults applied.
    return report.size() == kFrameSize && report[0] == kFrameReportId;
}

// A command byte that is neither `command` nor the receiver's "unreachable".
uint8_t OtherCommand(uint8_t command) {
    // The cast wraps 255 round to 0; the unreachable command is stepped over.
    auto other = static_cast<uint8_t>(command + 1);
    if (other == kUnreachableCommand) ++other;
    return other;
}

// The faults that act on one protocol request: every counter above zero
// counts it. The reply is replaced by the first of unreachable, silent and
// reject; a wrong command byte and a stray reply change what is then sent.
struct RequestFaults {
    bool unreachable = false;
    bool silent = false;
    bool reject = false;
    bool wrongCommand = false;
    bool stray = false;
    bool Any() const { return unreachable || silent || reject || wrongCommand || stray; }
};

RequestFaults TakeFaults(Faults& faults) {
    // Each counter gives how many more protocol requests it hits, and every positive counter is
    // spent on the same request. With silentReplies 1 and rejectReplies 2, the first request
    // spends both and is silent, since silent wins over reject; the second is rejected.
    auto take = [](int& counter) {
        if (counter <= 0) return false;
        --counter;
        return true;
    };
    RequestFaults taken;
    taken.unreachable = take(faults.unreachableReplies);
    taken.silent = take(faults.silentReplies);
    taken.reject = take(faults.rejectReplies);
    taken.wrongCommand = take(faults.wrongCommandReplies);
    taken.stray = take(faults.strayReplies);
    return taken;
}

}  // namespace

struct VirtualDevice::Impl {
    // The device's end of one socketpair for one interface; `dead` marks it for erasure by the
    // service thread on its next loop.
    struct Connection {
        int interfaceNumber = 0;
        UniqueFd fd;
        bool dead = false;
    };

    // Set at construction, read-only afterwards.
    UniqueFd wake;
    std::vector<InterfaceSpec> interfaces;
    // Negative means protocol frames are recognised on every interface.
    int protocolInterface = -1;

    // Guarded by VirtualDevice::mutex_. Only the service thread erases
    // connections, so the descriptors it polls stay open while it polls.
    std::vector<Connection> connections;
    std::deque<Outgoing> pendingInput;
    std::deque<ReceivedReport> requests;
    Faults faults;
    bool plugged = true;

    // This lock is used only for latency waits, so a sleeping service thread does not hold
    // VirtualDevice::mutex_.
    std::mutex sleepMutex;
    std::condition_variable_any sleepCondition;
    std::jthread thread;  // started last, joined first

    void Wake() const {
        // Adds one to the eventfd counter, which makes the wake descriptor readable to poll.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake.Get(), &one, sizeof one);
    }

    void SleepFor(std::chrono::microseconds duration, std::stop_token stop) {
        if (duration <= std::chrono::microseconds::zero()) return;
        std::unique_lock lock(sleepMutex);
        // The predicate is always false, so the wait ends only on timeout or on a stop request;
        // request_stop in the destructor or Replug cuts a latency short.
        sleepCondition.wait_for(lock, stop, duration, [] { return false; });
    }

    bool HasInterface(int number) const {
        return std::any_of(interfaces.begin(), interfaces.end(),
                           [number](const InterfaceSpec& iface) { return iface.number == number; });
    }

    bool IsProtocolRequest(int interfaceNumber, std::span<const uint8_t> report) const {
        return (protocolInterface < 0 || interfaceNumber == protocolInterface) &&
               IsProtocolFrame(report);
    }

    void UnplugLocked() {
        // Repeated unplugs do nothing.
        if (!plugged) return;
        plugged = false;
        // Input reports still queued are dropped and never reach the host.
        pendingInput.clear();
        // shutdown, not close: the service thread may be polling these
        // descriptors; it closes them once it wakes. The host sees end of file now.
        for (Connection& c : connections) ::shutdown(c.fd.Get(), SHUT_RDWR);
        Wake();
    }

    void SendLocked(int interfaceNumber, std::span<const uint8_t> report) {
        for (Connection& c : connections) {
            if (c.dead || c.interfaceNumber != interfaceNumber) continue;
            // A host that reads nothing loses reports, as with a full hidraw
            // queue. A closed connection is noticed by the reading side,
            // after the requests it wrote before closing have been served.
            [[maybe_unused]] ssize_t n =
                ::send(c.fd.Get(), report.data(), report.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }

    // Input reports the firmware made outside a request (an action, a
    // reset), sent by the service thread after those queued before.
    void QueueInputLocked(std::vector<Outgoing>& reports, std::vector<ReceivedReport>* sent) {
        for (Outgoing& report : reports) {
            // Reports for interfaces the device lacks are dropped and not recorded in `sent`.
            if (!HasInterface(report.first)) continue;
            if (sent) sent->push_back({report.first, report.second});
            pendingInput.push_back(std::move(report));
        }
        Wake();
    }

    void MarkDeadLocked(int fd) {
        for (Connection& c : connections) {
            if (c.fd.Get() == fd) c.dead = true;
        }
    }

    void LogLocked(int interfaceNumber, std::span<const uint8_t> report) {
        // At 4096 entries the oldest request is dropped for each new one.
        if (requests.size() == kMaxLoggedRequests) requests.pop_front();
        requests.push_back(
            {interfaceNumber, {report.begin(), report.end()}, std::chrono::steady_clock::now()});
    }

    // What the device answers to one report, faults applied; under the lock.
    std::vector<Outgoing> AnswerLocked(Firmware& firmware, int interfaceNumber,
                                       std::span<const uint8_t> report) {
        RequestFaults fault;
        if (IsProtocolRequest(interfaceNumber, report)) {
            // A value of 0 unplugs on this request and sends no reply, a negative value disables
            // it, and a positive value counts down. With 2, the first two requests are answered (2
            // to 1, then 1 to 0), the third unplugs the device and the counter becomes -1.
            if (faults.unplugAfterRequests == 0) {
                faults.unplugAfterRequests = -1;
                UnplugLocked();
                return {};
            }
            if (faults.unplugAfterRequests > 0) --faults.unplugAfterRequests;
            fault = TakeFaults(faults);
        }
        // Unreachable wins over silent, so both together still send the receiver's answer.
        if (fault.silent && !fault.unreachable) return {};

        std::vector<Outgoing> replies;
        if (fault.unreachable || fault.reject) {
            // The receiver answers for a device it cannot reach, or the
            // device refuses: either way the firmware never sees the request.
            auto offset = static_cast<uint16_t>(report[5] | report[6] << 8);
            replies.emplace_back(
                interfaceNumber,
                fault.unreachable ? BuildFrame(kUnreachableCommand, report[4], offset, 0)
                                  : BuildFrame(report[3], report[4], offset, faults.rejectStatus));
        } else {
            CollectingSink sink;
            firmware.OnReport(interfaceNumber, report, sink);
            replies = std::move(sink.reports);
        }
        if (!fault.wrongCommand && !fault.stray) return replies;

        std::vector<Outgoing> out;
        bool applied = false;
        for (Outgoing& reply : replies) {
            // Only the first protocol frame on the request's interface is targeted. Its stray
            // frame is built from the unmodified command, so it is sent ahead of the reply and
            // differs from the reply's original command.
            bool target =
                !applied && reply.first == interfaceNumber && IsProtocolFrame(reply.second);
            if (target && fault.stray) {
                out.emplace_back(reply.first, BuildFrame(OtherCommand(reply.second[3]), 0, 0, 0));
            }
            if (target && fault.wrongCommand) {
                reply.second[3] = OtherCommand(reply.second[3]);
                RefreshChecksum(reply.second);
            }
            applied = applied || target;
            out.push_back(std::move(reply));
        }
        return out;
    }

    void Handle(VirtualDevice& device, int interfaceNumber, std::span<const uint8_t> report,
                std::stop_token stop) {
        std::chrono::microseconds latency;
        {
            std::lock_guard lock(device.mutex_);
            // Latency is read under the lock and slept outside it. It is applied once before
            // answering and again before each reply, so 2 ms with two replies takes about 6 ms.
            latency = faults.latency;
        }
        SleepFor(latency, stop);
        std::vector<Outgoing> out;
        {
            std::lock_guard lock(device.mutex_);
            // A device unplugged during the wait drops the request without logging it.
            if (!plugged) return;
            LogLocked(interfaceNumber, report);
            out = AnswerLocked(*device.firmware_, interfaceNumber, report);
        }
        for (const Outgoing& reply : out) {
            SleepFor(latency, stop);
            // A stop during a wait drops the replies not yet sent.
            if (stop.stop_requested()) return;
            std::lock_guard lock(device.mutex_);
            if (!plugged) return;
            SendLocked(reply.first, reply.second);
        }
    }

    void Serve(VirtualDevice& device, std::stop_token stop) {
        std::vector<pollfd> fds;
        std::vector<int> fdInterfaces;
        std::vector<uint8_t> buffer(kReceiveBufferSize);
        while (!stop.stop_requested()) {
            // The poll set is rebuilt each loop. Index 0 is the wake descriptor, and fdInterfaces
            // runs parallel to fds.
            fds.assign(1, pollfd{wake.Get(), POLLIN, 0});
            fdInterfaces.assign(1, -1);
            {
                std::lock_guard lock(device.mutex_);
                if (!plugged) {
                    // Clearing closes the device's ends of the sockets that UnplugLocked only shut
                    // down, then the thread exits.
                    connections.clear();
                    return;
                }
                while (!pendingInput.empty()) {
                    SendLocked(pendingInput.front().first, pendingInput.front().second);
                    pendingInput.pop_front();
                }
                // Dead connections are erased only here, between polls, which keeps the Impl
                // invariant.
                std::erase_if(connections, [](const Connection& c) { return c.dead; });
                for (const Connection& c : connections) {
                    fds.push_back({c.fd.Get(), POLLIN, 0});
                    fdInterfaces.push_back(c.interfaceNumber);
                }
            }
            // Unbounded on purpose: stop, unplug, new connections and input
            // reports all write the eventfd.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                // Reading resets the eventfd counter, so the next poll blocks until another Wake.
                [[maybe_unused]] ssize_t n = ::read(wake.Get(), &count, sizeof count);
            }
            // Handle runs on this thread, so latency on one request delays every connection.
            for (std::size_t i = 1; i < fds.size() && !stop.stop_requested(); ++i) {
                if (fds[i].revents == 0) continue;
                ssize_t n = -1;
                if (fds[i].revents & POLLIN) {
                    // Non-blocking: a report already taken leaves EAGAIN, which is skipped until
                    // the next poll.
                    n = ::recv(fds[i].fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (n > 0) {
                        Handle(device, fdInterfaces[i],
                               std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)),
                               stop);
                        // The connection stays live even if POLLHUP came with the data; what
                        // remains queued is read on later loops before end of file marks it dead.
                        continue;
                    }
                    // ECONNRESET: the host closed with replies unread; what it
                    // wrote before is still queued and read next.
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ||
                                  errno == ECONNRESET)) {
                        continue;
                    }
                }
                // Reached for end of file, for other receive errors and for revents without
                // POLLIN, such as POLLHUP, POLLERR or POLLNVAL.
                std::lock_guard lock(device.mutex_);
                MarkDeadLocked(fds[i].fd);  // end of file, hang-up or error: the host closed it
            }
        }
    }
};

VirtualDevice::VirtualDevice(std::string name, std::unique_ptr<Firmware> firmware)
    : name_(std::move(name)), firmware_(std::move(firmware)), impl_(std::make_unique<Impl>()) {
    impl_->wake.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // A failed eventfd throws before any thread is started.
    if (!impl_->wake) throw std::system_error(errno, std::generic_category(), "eventfd");
    impl_->interfaces = firmware_->Interfaces();
    impl_->protocolInterface = firmware_->ProtocolInterface();
    // Started last, because Serve reads `interfaces`, `protocolInterface` and `wake` without the
    // lock.
    impl_->thread = std::jthread([this](std::stop_token stop) { impl_->Serve(*this, stop); });
}

VirtualDevice::~VirtualDevice() {
    // Waking makes the blocked poll return to see the stop. Joining in the body ensures the thread
    // has finished before any member, firmware_ included, is destroyed.
    impl_->thread.request_stop();
    impl_->Wake();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string VirtualDevice::Kind() const {
    std::lock_guard lock(mutex_);
    return firmware_->Kind();
}

hid::Attributes VirtualDevice::GetAttributes() const {
    std::lock_guard lock(mutex_);
    return firmware_->Attributes();
}

// Read without the lock, since it is fixed at construction.
std::vector<InterfaceSpec> VirtualDevice::Interfaces() const { return impl_->interfaces; }

UniqueFd VirtualDevice::Connect(int interfaceNumber) {
    std::lock_guard lock(mutex_);
    if (!impl_->plugged || !impl_->HasInterface(interfaceNumber)) return {};
    int ends[2];
    // SOCK_SEQPACKET keeps each report a separate message. The device keeps ends[0] and the caller
    // gets ends[1]; a failed socketpair yields an empty descriptor.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return {};
    impl_->connections.push_back({interfaceNumber, UniqueFd(ends[0]), false});
    // Wakes the thread so its next poll set includes the new connection.
    impl_->Wake();
    return UniqueFd(ends[1]);
}

void VirtualDevice::Unplug() {
    std::lock_guard lock(mutex_);
    impl_->UnplugLocked();
}

bool VirtualDevice::Plugged() const {
    std::lock_guard lock(mutex_);
    return impl_->plugged;
}

bool VirtualDevice::Replug() {
    // Plugged releases the lock before the join, which must not hold mutex_ because the exiting
    // thread takes it.
    if (Plugged()) return false;
    // The service thread ends by itself once unplugged; it is joined before
    // a new one serves the new connections.
    impl_->thread.request_stop();
    impl_->Wake();
    if (impl_->thread.joinable()) impl_->thread.join();
    {
        std::lock_guard lock(mutex_);
        // Drops whatever the old thread left, and powers the firmware up before the new thread can
        // serve a request.
        impl_->connections.clear();
        impl_->pendingInput.clear();
        firmware_->PowerUp();
        impl_->plugged = true;
    }
    impl_->thread = std::jthread([this](std::stop_token stop) { impl_->Serve(*this, stop); });
    return true;
}

void VirtualDevice::FactoryReset(std::vector<ReceivedReport>* sent) {
    std::lock_guard lock(mutex_);
    CollectingSink sink;
    firmware_->FactoryReset(sink);
    // When unplugged, the memory is still reset but no reports are queued.
    if (impl_->plugged) impl_->QueueInputLocked(sink.reports, sent);
}

std::unique_ptr<Firmware> VirtualDevice::ShareFirmware() {
    std::lock_guard lock(mutex_);
    // The firmware is wrapped in a SharedFirmware only on the first call; later calls reuse that
    // wrapper, and each call returns a new Share of it.
    auto* shared = dynamic_cast<SharedFirmware*>(firmware_.get());
    if (!shared) {
        auto wrapped = std::make_unique<SharedFirmware>(std::move(firmware_));
        shared = wrapped.get();
        firmware_ = std::move(wrapped);
    }
    return shared->Share();
}

void VirtualDevice::SetFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    // Replaces every counter at once, including any unplug countdown in progress.
    impl_->faults = faults;
}

Faults VirtualDevice::GetFaults() const {
    std::lock_guard lock(mutex_);
    return impl_->faults;
}

Faults VirtualDevice::ModifyFaults(const std::function<void(Faults&)>& change) {
    std::lock_guard lock(mutex_);
    // Runs under the same lock the service thread holds while spending counters, so the change and
    // the returned copy cannot interleave with a request.
    change(impl_->faults);
    return impl_->faults;
}

void VirtualDevice::SendInputReport(int interfaceNumber, std::vector<uint8_t> report) {
    std::lock_guard lock(mutex_);
    // Dropped without error when unplugged or when the interface is unknown.
    if (!impl_->plugged || !impl_->HasInterface(interfaceNumber)) return;
    impl_->pendingInput.emplace_back(interfaceNumber, std::move(report));
    impl_->Wake();
}

bool VirtualDevice::Act(const Json::Value& action, std::string& error,
                        std::vector<ReceivedReport>* sent) {
    std::lock_guard lock(mutex_);
    if (!impl_->plugged) {
        error = "device " + name_ + " is unplugged";
        return false;
    }
    // A non-object action yields a null verb and goes on to the firmware's Act. The two verbs
    // below are handled here and queue no reports.
    const Json::Value& verb = action.isObject() ? action["action"] : Json::Value::nullSingleton();
    if (verb == "sleep") {
        firmware_->PowerUp();
        return true;
    }
    if (verb == "power-loss") {
        firmware_->LosePower();
        return true;
    }
    CollectingSink sink;
    // On failure the firmware sets `error` and nothing is queued.
    if (!firmware_->Act(action, sink, error)) return false;
    impl_->QueueInputLocked(sink.reports, sent);
    return true;
}

std::vector<ReceivedReport> VirtualDevice::Requests() const {
    std::lock_guard lock(mutex_);
    return {impl_->requests.begin(), impl_->requests.end()};
}

void VirtualDevice::ClearRequests() {
    std::lock_guard lock(mutex_);
    impl_->requests.clear();
}

Json::Value VirtualDevice::Dump() const {
    std::lock_guard lock(mutex_);
    Json::Value dump(Json::objectValue);
    hid::Attributes attributes = firmware_->Attributes();
    dump["name"] = name_;
    dump["kind"] = firmware_->Kind();
    dump["vendorId"] = attributes.vendorId;
    dump["productId"] = attributes.productId;
    dump["plugged"] = impl_->plugged;
    dump["memory"] = firmware_->DumpMemory();
    Json::Value& requests = dump["requests"] = Json::Value(Json::arrayValue);
    for (const ReceivedReport& report : impl_->requests) {
        Json::Value entry(Json::objectValue);
        entry["interface"] = report.interfaceNumber;
        entry["data"] = hid::HexText(report.data);
        // Timestamps count from steady_clock's epoch, so they only compare entries with one
        // another.
        entry["atUs"] = static_cast<Json::Int64>(
            std::chrono::duration_cast<std::chrono::microseconds>(report.at.time_since_epoch())
                .count());
        requests.append(std::move(entry));
    }
    return dump;
}

}  // namespace halvorn::vdev
