// Attach and detach of a device's collections, and the switch of a paired
// device between its cable and its receiver.

#include <chrono>
#include <mutex>
#include <thread>

#include "app/device_list.h"
#include "app/device_option.h"
#include "device/supported_interfaces.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace {

// The receiver kinds; with IsCableKind they split the paired kinds by connection, while
// IsKeyboardKind and IsMouseKind split them by device, so a receiver also counts as a keyboard or
// mouse.
bool IsReceiverKind(uint16_t kind) {
    return kind == device_kind::kMouseReceiver || kind == device_kind::kKeyboardReceiver;
}

bool IsCableKind(uint16_t kind) {
    return kind == device_kind::kKeyboard || kind == device_kind::kMouse;
}

bool IsKeyboardKind(uint16_t kind) {
    return kind == device_kind::kKeyboard || kind == device_kind::kKeyboardReceiver;
}

bool IsMouseKind(uint16_t kind) {
    return kind == device_kind::kMouse || kind == device_kind::kMouseReceiver;
}

// Pause after each failed receiver link query; with 26 attempts the loop can hold the UI thread
// for up to 26 × 50 = 1300 ms.
constexpr auto kLinkQueryPause = std::chrono::milliseconds(50);

}  // namespace

// Opens the channel matching the slot's connection on the page named by DeviceRecord, so a paired
// device keeps one page whichever way it arrives. A receiver arriving while its cable is attached
// returns false and changes nothing.
bool DeviceList::AttachProtocol(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    if (PartnerAttached(slots, s)) {
        // Already reachable through its other connection: the cable wins.
        if (IsCableKind(slot.kind)) SwitchConnection(slots, s);
        return IsCableKind(slot.kind);
    }
    const InterfaceSlot record = DeviceRecord(slots, s);
    COvantisUSBDevice* page = PageFor(record);
    if (page == nullptr) {
        Trace("no device page for " + slot.path);
        return false;
    }
    ReportProtocol& protocol = page->CommandProtocol();
    if (protocol.IsOpen()) return false;
    const bool receiver = IsReceiverKind(slot.kind);
    bool opened = false;
    {
        // The close, open, mode and identity change run under the protocol's transfer lock as one
        // step. Mode 2 marks the receiver, 1 the cable; other kinds keep their mode.
        std::lock_guard lock(protocol.TransferLock());
        HidChannel& channel = receiver ? protocol.ReceiverChannel() : protocol.WiredChannel();
        channel.Close();
        opened = channel.Open(slot.path, true, true, true, false);
        if (opened) {
            protocol.SetOpen(true);
            if (receiver) {
                protocol.SetChannelMode(2);
            } else if (IsCableKind(slot.kind)) {
                protocol.SetChannelMode(1);
            }
            page->SetIdentity(record);
        }
    }
    // A device reached through a receiver runs on its battery.
    if (opened && receiver) page->SetBatteryFlag(true);
    if (!opened) {
        Trace("device channel not opened: " + slot.path);
        return false;
    }
    CDeviceOptionUI* entry = EntryOf(page);
    if (entry == nullptr) return true;
    // On the receiver the entry waits for the link check of the connect timer.
    if (!receiver) SelectOption(entry->OptionIndex(), true, VisibleEntryCount() == 0);
    page->StartDeviceTimer(device_timer::kConnect, CDeviceOptionUI::kConnectDelayMs);
    return true;
}

bool DeviceList::AttachInput(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    const InterfaceSlot record = DeviceRecord(slots, s);
    // Matches through the page's identity, which for a paired device is its cable record, so
    // either connection's input collection reaches the same page.
    for (COvantisUSBDevice* page : PagesOfKind(slot.kind)) {
        if (page->Identity().SameInterface(record)) {
            return page->AttachInputChannel(slot.path, slot.kind);
        }
    }
    Trace("no device page for the input collection " + slot.path);
    return false;
}

void DeviceList::OnDeviceRemoved(std::size_t s) {
    // Works on a copy of the watcher's slots; an index past its end is ignored.
    const std::vector<InterfaceSlot> slots = env_.watcher.Slots();
    if (s >= slots.size()) return;
    const InterfaceSlot& slot = slots[s];
    if (IsKeyboardKind(slot.kind)) Trace("删除一个键盘设备");
    if (IsMouseKind(slot.kind)) Trace("删除一个鼠标设备");
    if (slot.kind == device_kind::kMousePad) Trace("删除一个鼠标垫设备");

    // An input collection only loses its input channel; the command channel and the entry stay.
    if (slot.collectionRole == kRoleInput) {
        const InterfaceSlot record = DeviceRecord(slots, s);
        for (COvantisUSBDevice* page : PagesOfKind(slot.kind)) {
            if (page->Identity().SameInterface(record)) page->DetachInputChannel(slot.kind);
        }
        return;
    }
    DetachProtocol(slots, s);
}

void DeviceList::DetachProtocol(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    if (IsKeyboardKind(slot.kind)) Trace("键盘设备丢失");
    if (IsMouseKind(slot.kind)) Trace("鼠标设备丢失");
    if (PartnerAttached(slots, s)) {
        // The cable went: the device goes on through its receiver. The
        // receiver went while on the cable: nothing changes.
        if (IsCableKind(slot.kind)) SwitchConnection(slots, s);
        return;
    }
    // With no partner attached the device is gone: the protocol is marked closed, the wired
    // channel closed and, for keyboards and mice (receivers included), the receiver channel too;
    // then the entry is dropped.
    COvantisUSBDevice* page = PageFor(DeviceRecord(slots, s));
    if (page == nullptr) return;
    ReportProtocol& protocol = page->CommandProtocol();
    {
        std::lock_guard lock(protocol.TransferLock());
        protocol.SetOpen(false);
        protocol.WiredChannel().Close();
        if (IsKeyboardKind(slot.kind) || IsMouseKind(slot.kind)) protocol.ReceiverChannel().Close();
    }
    if (CDeviceOptionUI* entry = EntryOf(page)) DropOption(entry->OptionIndex());
}

// Flips the page by its current ReceiverMode: toward the receiver it opens the partner slot's
// path, toward the cable this slot's own. A failed open leaves the protocol marked closed.
void DeviceList::SwitchConnection(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    if (slot.partner >= slots.size()) return;
    COvantisUSBDevice* page = PageFor(slot);
    if (page == nullptr) return;
    ReportProtocol& protocol = page->CommandProtocol();
    const bool toReceiver = !protocol.ReceiverMode();
    const std::string& path = toReceiver ? slots[slot.partner].path : slot.path;
    bool opened = false;
    {
        std::lock_guard lock(protocol.TransferLock());
        protocol.SetOpen(false);
        HidChannel& channel = toReceiver ? protocol.ReceiverChannel() : protocol.WiredChannel();
        channel.Close();
        opened = channel.Open(path, true, true, true, false);
        if (opened) {
            protocol.SetOpen(true);
            protocol.SetChannelMode(toReceiver ? 2 : 1);
        }
    }
    if (!opened) {
        Trace("device channel not opened: " + path);
        return;
    }
    CDeviceOptionUI* entry = EntryOf(page);
    if (toReceiver) {
        page->SetBatteryFlag(true);
        if (page->HasBattery()) {
            // The loop ends at the first successful link query; the power status is read either
            // way.
            for (int attempt = 1; attempt <= kLinkQueryAttempts; ++attempt) {
                if (protocol.QueryReceiverLink()) break;
                std::this_thread::sleep_for(kLinkQueryPause);
                if (attempt < kLinkQueryAttempts) Trace("获取2.4G模式失败");
            }
            Trace("获取2");
            page->ReadPowerStatus();
        }
        // The entry is not asked to show here: the link watch, first after 2000 ms, shows or drops
        // it by the link.
        page->StartDeviceTimer(device_timer::kReceiverLinkWatch,
                               CDeviceOptionUI::kLinkWatchFirstMs);
        return;
    }
    // Back on the cable the connect timer runs after 500 ms and the window is asked to show the
    // entry.
    page->StartDeviceTimer(device_timer::kConnect, CDeviceOptionUI::kConnectDelayMs);
    if (entry != nullptr) RequestOption(entry->OptionIndex(), 1);
    if (page->HasBattery()) page->ReadPowerStatus();
}

}  // namespace halvorn
