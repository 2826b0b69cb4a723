/*
 * Runs a worker thread that binds attached HID interfaces to slots copied from the
 * supported-interface table and reports each arrival and removal to the main window by a blocking
 * send. Each pass in Run first searches for candidates for free slots (SearchFreeSlots, then
 * ProbeCandidate), then checks the occupied ones (CheckOccupiedSlots, then StillPresent); both
 * paths report through Report. slots_ and attached_ are shared with the main window's calls under
 * mutex_. probe_, presence_ and enumerationFailing_ are touched only by the watcher thread. Start
 * must come before Stop, and Stop joins the thread.
 */
#include "device/device_watcher.h"

#include <array>
#include <condition_variable>

#include "device/watcher_messages.h"
#include "platform/loop/registered_messages.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace {

// Waits `period` or until the stop token is raised; false when it was.
bool Pause(std::stop_token stop, std::chrono::milliseconds period) {
    // The mutex and condition variable are local, used only to get a wait that ends early when
    // stop is requested. The predicate is always false, so only the timeout or the stop ends the
    // wait, and the return value tells which one did.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, period, [] { return false; });
    return !stop.stop_requested();
}

// A slot counts as free only when both the flag and the path are cleared.
bool IsFree(const InterfaceSlot& slot) { return slot.occupied == 0 && slot.path.empty(); }

constexpr hid::OpenFlags kPresenceFlags{true, false, true, false};
// Bounds the drain: a device that never stops sending would otherwise keep this loop spinning, so
// after 64 reads it is taken as present.
constexpr int kMaxDrainedReports = 64;

// Empties the watcher's own copy of the input reports; true once the device
// has closed the handle. A device that keeps sending counts as present.
bool ClosedByDevice(hid::Device& device) {
    std::array<uint8_t, 64> report{};
    for (int i = 0; i < kMaxDrainedReports; ++i) {
        std::size_t transferred = 0;
        const hid::IoStatus status = device.Read(report, transferred, 0);
        // Any status other than Ok ends the drain, but only Closed means the device is gone. Other
        // failures leave the slot counted as present.
        if (status != hid::IoStatus::Ok) return status == hid::IoStatus::Closed;
    }
    return false;
}

}  // namespace

// slots_ copies the table in force at construction, so a later InstallInterfaceTable does not
// reach an existing watcher. attached_ and presence_ are sized to the same count, so every slot
// index is valid in all three.
DeviceWatcher::DeviceWatcher(hid::Backend& backend)
    : backend_(backend),
      probe_(backend),
      slots_(SupportedInterfaces().begin(), SupportedInterfaces().end()),
      attached_(kSupportedInterfaceCount, false),
      presence_(kSupportedInterfaceCount) {}

DeviceWatcher::~DeviceWatcher() { Stop(); }

bool DeviceWatcher::Start(loop::MessageLoop& loop, loop::TargetId target) {
    if (running_.load()) return false;
    // running_ is false but the thread is still joinable when Run ended on its own. It is joined
    // here before a new thread replaces it.
    if (thread_.joinable()) thread_.join();  // ended by itself
    loop_ = &loop;
    target_ = target;
    enumerationFailing_ = false;
    // Set before the thread exists, so Running is true at once and a second Start is refused.
    running_.store(true);
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    return true;
}

void DeviceWatcher::Stop() {
    // Without a thread (never started, or already stopped) there is nothing to stop.
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

bool DeviceWatcher::Running() const { return running_.load(); }

std::vector<InterfaceSlot> DeviceWatcher::Slots() const {
    std::lock_guard lock(mutex_);
    return slots_;
}

std::optional<InterfaceSlot> DeviceWatcher::Slot(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= slots_.size()) return std::nullopt;
    return slots_[index];
}

// presence_ is left alone here because only the watcher thread touches it. The next
// CheckOccupiedSlots sees the slot unoccupied and drops its handle.
bool DeviceWatcher::MarkFree(std::size_t index) {
    std::lock_guard lock(mutex_);
    if (index >= slots_.size()) return false;
    slots_[index].occupied = 0;
    slots_[index].path.clear();
    attached_[index] = false;
    return true;
}

bool DeviceWatcher::MarkAttached(std::size_t index, bool attached) {
    std::lock_guard lock(mutex_);
    // Clearing is allowed on any valid slot; setting is refused on a free slot.
    if (index >= slots_.size() || (attached && IsFree(slots_[index]))) return false;
    attached_[index] = attached;
    return true;
}

bool DeviceWatcher::Attached(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < attached_.size() && attached_[index];
}

void DeviceWatcher::Run(std::stop_token stop) {
    bool firstPass = true;
    while (!stop.stop_requested()) {
        Outcome outcome = SearchFreeSlots(stop);
        // Posted, not sent, so the watcher does not wait. It goes out after the first search that
        // ran to the end, even if nothing was found. A search cut short by a stop ends the loop
        // first.
        if (firstPass && outcome == Outcome::kDone) {
            loop_->Post(target_, RegisterMessage(watcher_message::kFirstScanEndedName), 0, 0);
            firstPass = false;
        }
        // Removals are checked only when the search finished normally.
        if (outcome == Outcome::kDone) outcome = CheckOccupiedSlots(stop);
        if (outcome == Outcome::kUndelivered) {
            Trace("device watcher: the main window no longer takes reports");
            break;
        }
        if (outcome == Outcome::kStopped || !Pause(stop, kPassPeriod)) break;
    }
    // Runs on every exit path, so no probe or presence handle outlives the thread. running_ is
    // cleared last, so Running stays true until cleanup is over.
    probe_.Close();
    probe_.FreeHidPaths();
    for (Presence& held : presence_) held = {};
    Trace("抓取设备线程设定退出");
    running_.store(false);
}

DeviceWatcher::Outcome DeviceWatcher::SearchFreeSlots(std::stop_token stop) {
    // With every slot occupied, no enumeration is done at all.
    if (!AnySlotFree()) return Outcome::kDone;
    if (!probe_.EnumerateHidPaths()) {
        // Tried again next pass: one failure must not end hot-plug for good.
        if (!enumerationFailing_) Trace("device watcher: HID enumeration failed");
        // Traced only on the first failure in a run of failures, which keeps a failure repeating
        // every 100 ms from flooding the trace.
        enumerationFailing_ = true;
        return Outcome::kDone;
    }
    enumerationFailing_ = false;
    Outcome outcome = Outcome::kDone;
    // Stops at the first candidate that ends in anything but kDone. The enumerated paths are freed
    // afterwards in either case.
    while (std::optional<std::string> path = probe_.NextHidPath()) {
        if (stop.stop_requested()) {
            outcome = Outcome::kStopped;
            break;
        }
        outcome = ProbeCandidate(*path, stop);
        if (outcome != Outcome::kDone) break;
    }
    probe_.FreeHidPaths();
    return outcome;
}

DeviceWatcher::Outcome DeviceWatcher::ProbeCandidate(const std::string& path,
                                                     std::stop_token stop) {
    // Filters on fields parsed from the path alone, so interfaces that no free slot could take are
    // never opened.
    const uint16_t interfaceNumber = HidChannel::PathInterfaceNumber(path);
    const uint16_t collectionNumber = HidChannel::PathCollectionNumber(path);
    if (!FreeSlotFits(HidChannel::PathVendorId(path), HidChannel::PathProductId(path),
                      interfaceNumber, collectionNumber)) {
        return Outcome::kDone;
    }
    // Read access, shared: the probe must not stand in the way of the
    // channels the main window opens on the same interface.
    if (!probe_.Open(path, true, false, true, false)) return Outcome::kDone;
    const hid::Attributes attributes = probe_.GetAttributes();
    const HidCaps caps = probe_.GetCaps();
    // Closed as soon as attributes and caps are read.
    probe_.Close();

    // Matches on the device's reported identifiers together with the path's interface and
    // collection numbers and the collection's usage page and usage.
    std::optional<std::size_t> row =
        FindSupportedRow(attributes.vendorId, attributes.productId, interfaceNumber,
                         collectionNumber, caps.usagePage, caps.usage);
    if (!row) return Outcome::kDone;  // probed again next pass while a slot is free
    const InterfaceSlot& wanted = SupportedInterfaces()[*row];
    std::optional<std::size_t> claimed;
    {
        std::lock_guard lock(mutex_);
        // Takes the first free slot describing the same interface as the matched row. The claim
        // happens under the lock, so the main window never sees a slot that is only half set.
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (IsFree(slots_[i]) && slots_[i].SameInterface(wanted)) {
                slots_[i].occupied = 1;
                slots_[i].path = path;
                claimed = i;
                break;
            }
        }
    }
    if (!claimed) return Outcome::kDone;
    // Held before the window opens its channels, so that any replug after
    // this point closes it.
    presence_[*claimed] = {path, backend_.Open(path, kPresenceFlags)};
    Outcome outcome = Report(watcher_message::kDeviceArrived, *claimed, stop);
    if (outcome != Outcome::kDone) {
        // Not handled: leave the slot as the window knows it, so that a new
        // start reports the arrival again.
        MarkFree(*claimed);
        presence_[*claimed] = {};
    }
    return outcome;
}

bool DeviceWatcher::StillPresent(std::size_t index, const std::string& path) {
    // Opens the path only to test that it still exists. The returned handle is compared with null
    // and dropped at once.
    constexpr hid::OpenFlags kExistenceOnly{false, false, true, false};
    Presence& held = presence_[index];
    // Not held yet (a slot kept across a stop): from now on.
    if (held.path != path) held = {path, backend_.Open(path, kPresenceFlags)};
    if (held.device && ClosedByDevice(*held.device)) return false;
    return backend_.Open(path, kExistenceOnly) != nullptr;
}

// Copies the slot under the lock, tests presence without it (opening a device can be slow), and
// then takes the lock again to recheck before freeing.
DeviceWatcher::Outcome DeviceWatcher::CheckOccupiedSlots(std::stop_token stop) {
    for (std::size_t i = 0; i < kSupportedInterfaceCount; ++i) {
        if (stop.stop_requested()) return Outcome::kStopped;
        InterfaceSlot bound;
        {
            std::lock_guard lock(mutex_);
            if (slots_[i].occupied == 0) {
                presence_[i] = {};
                continue;
            }
            bound = slots_[i];
        }
        if (StillPresent(i, bound.path)) continue;
        presence_[i] = {};
        bool wasAttached = false;
        {
            std::lock_guard lock(mutex_);
            // The window may have freed it meanwhile; then it knows already.
            if (slots_[i].occupied == 0 || slots_[i].path != bound.path) continue;
            wasAttached = attached_[i];
            slots_[i].occupied = 0;
            slots_[i].path.clear();
            attached_[i] = false;
        }
        Outcome outcome = Report(watcher_message::kDeviceRemoved, i, stop);
        if (outcome != Outcome::kDone) {
            // Not handled: the window still holds the interface, and a new
            // start reports the removal again.
            std::lock_guard lock(mutex_);
            // Restores the slot only if it is still free. If the main window changed it meanwhile,
            // its change is kept.
            if (IsFree(slots_[i])) {
                slots_[i] = bound;
                attached_[i] = wasAttached;
            }
            return outcome;
        }
    }
    return Outcome::kDone;
}

DeviceWatcher::Outcome DeviceWatcher::Report(uint32_t message, std::size_t slot,
                                             std::stop_token stop) {
    // Blocks until the window handles the message or stop is requested; nullopt means it was not
    // handled.
    std::optional<intptr_t> handled = loop_->Send(target_, message, slot, 0, stop);
    if (handled) return Outcome::kDone;
    // A stop gives kStopped. Any other failure gives kUndelivered, which makes Run end the thread.
    return stop.stop_requested() ? Outcome::kStopped : Outcome::kUndelivered;
}

bool DeviceWatcher::AnySlotFree() const {
    std::lock_guard lock(mutex_);
    for (const InterfaceSlot& slot : slots_) {
        if (IsFree(slot)) return true;
    }
    return false;
}

// Compares only fields that can be parsed from a path. Usage page and usage are checked after the
// probe opens the device.
bool DeviceWatcher::FreeSlotFits(uint16_t vendorId, uint16_t productId, uint16_t interfaceNumber,
                                 uint16_t collectionNumber) const {
    std::lock_guard lock(mutex_);
    for (const InterfaceSlot& slot : slots_) {
        if (IsFree(slot) && slot.vendorId == vendorId && slot.productId == productId &&
            slot.interfaceNumber == interfaceNumber && slot.collectionNumber == collectionNumber) {
            return true;
        }
    }
    return false;
}

}  // namespace halvorn
