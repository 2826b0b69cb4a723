/*
 * Keeps the window's device pages and their selector entries in step with the watcher's interface
 * slots. A page, an optional power display and a hidden entry are made for a device-option table
 * row when a slot arrives, or at start for the mouse and keyboard rows. Their controls are handed
 * to UI containers through Add, and raw pointers are kept in pages_, entries_ and powerControls_.
 * Receiver kinds are folded into their device class, and an input collection is mapped to its
 * device's protocol record so it finds the same page. Visibility and selection go through
 * SelectOption, which also updates the no-device link, sync lighting and synchro flags. Show and
 * hide requests from entries are posted to the window queue when possible.
 */
#include "app/device_list.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "app/device_option.h"
#include "app/message_ids.h"
#include "controls/mp_device_power.h"
#include "device/device_page_tables.h"
#include "device/supported_interfaces.h"
#include "models/headset_device.h"
#include "models/keyboard_device.h"
#include "models/mouse_device.h"
#include "models/mouse_pad_device.h"
#include "platform/trace/trace.h"
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "platform/ui/controls/layouts.h"

namespace halvorn {
namespace {

// Only the mouse and keyboard receiver kinds count; a receiver's pairing is read from the slot's
// paired and partner fields.
bool IsReceiverKind(uint16_t kind) {
    return kind == device_kind::kMouseReceiver || kind == device_kind::kKeyboardReceiver;
}

// A receiver kind counts as its device's kind wherever a class is chosen.
uint16_t ClassKind(uint16_t kind) {
    // kKeyboardReceiver becomes kKeyboard and kMouseReceiver becomes kMouse; every other kind is
    // returned unchanged.
    if (kind == device_kind::kKeyboardReceiver) return device_kind::kKeyboard;
    if (kind == device_kind::kMouseReceiver) return device_kind::kMouse;
    return kind;
}

// The page object of a device class; null for the classes that have none yet.
std::unique_ptr<COvantisUSBDevice> MakePage(uint16_t kind, hid::Backend& backend) {
    // Keyboard and mouse are chosen by class kind, so receivers get the device's page class. The
    // headset and mouse pad are matched on the raw kind. Any other kind yields null, which
    // CreatePage traces.
    if (ClassKind(kind) == device_kind::kKeyboard) {
        return std::make_unique<COvantisKeyboardDevice>(backend);
    }
    if (ClassKind(kind) == device_kind::kMouse)
        return std::make_unique<COvantisMouseDevice>(backend);
    if (kind == device_kind::kHeadset) return std::make_unique<COvantisZO6533Device>(backend);
    if (kind == device_kind::kMousePad) return std::make_unique<COvantisMousePadDevice>(backend);
    return nullptr;
}

void TraceKind(uint16_t kind, std::string_view keyboard, std::string_view mouse,
               std::string_view pad) {
    // Headset and any other kind trace nothing; the three messages are matched to the class by
    // their position.
    switch (ClassKind(kind)) {
        case device_kind::kKeyboard:
            Trace(keyboard);
            break;
        case device_kind::kMouse:
            Trace(mouse);
            break;
        case device_kind::kMousePad:
            Trace(pad);
            break;
        default:
            break;
    }
}

// The first slot of the device's protocol collection.
std::optional<std::size_t> ProtocolSlot(const std::vector<InterfaceSlot>& slots, uint16_t vendorId,
                                        uint16_t productId, uint16_t kind) {
    // A linear scan that returns the first match. The kind is compared raw, so a receiver slot
    // only matches a receiver kind.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const InterfaceSlot& c = slots[i];
        if (c.vendorId == vendorId && c.productId == productId && c.kind == kind &&
            c.collectionRole == kRoleProtocol) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

DeviceList::DeviceList(DeviceListEnvironment env) : env_(std::move(env)) {}

// Stops every page's threads. The page objects themselves belong to the tab layout they were added
// to.
DeviceList::~DeviceList() { StopAll(); }

void DeviceList::StopAll() {
    for (COvantisUSBDevice* page : pages_) page->StopThreads();
}

std::vector<COvantisUSBDevice*> DeviceList::PagesOfKind(uint16_t kind) const {
    std::vector<COvantisUSBDevice*> out;
    for (COvantisUSBDevice* page : pages_) {
        // Comparing class kinds lets a receiver page and a direct page of the same device class
        // both match.
        if (ClassKind(page->Kind()) == ClassKind(kind)) out.push_back(page);
    }
    return out;
}

int DeviceList::VisibleEntryCount() const {
    int count = 0;
    for (const CDeviceOptionUI* entry : entries_) count += entry->IsVisible() ? 1 : 0;
    return count;
}

CDeviceOptionUI* DeviceList::EntryOf(const COvantisUSBDevice* page) const {
    for (CDeviceOptionUI* entry : entries_) {
        if (entry->Device() == page) return entry;
    }
    return nullptr;
}

CDeviceOptionUI* DeviceList::Entry(int optionIndex) const {
    for (CDeviceOptionUI* entry : entries_) {
        if (entry->OptionIndex() == optionIndex) return entry;
    }
    return nullptr;
}

// Starts at the first entry that is both shown and selected, and walks by step over hidden
// entries, with no wrap. For example, with [shown, hidden, shown+selected] and step -1, index 1 is
// skipped and 0 is returned. A step other than -1 or 1 gives nullopt.
std::optional<std::size_t> NeighbourEntry(const std::vector<EntryState>& entries, int step) {
    const auto selected = std::find_if(entries.begin(), entries.end(),
                                       [](const EntryState& e) { return e.shown && e.selected; });
    if (selected == entries.end() || (step != -1 && step != 1)) return std::nullopt;
    for (auto at = selected - entries.begin() + step;
         at >= 0 && at < static_cast<std::ptrdiff_t>(entries.size()); at += step) {
        if (entries[static_cast<std::size_t>(at)].shown) return static_cast<std::size_t>(at);
    }
    return std::nullopt;
}

bool DeviceList::SelectNeighbour(int step) {
    // The order the user sees: the entries' places in their layout.
    std::vector<CDeviceOptionUI*> order;
    std::vector<EntryState> states;
    // The order comes from the layout's children, not entries_. Children that are not entries are
    // skipped, so order and states stay index-aligned.
    if (auto* layout =
            dynamic_cast<ui::CContainerUI*>(env_.manager.FindControl(kEntryLayoutName))) {
        for (int i = 0; i < layout->GetCount(); ++i) {
            auto* entry = dynamic_cast<CDeviceOptionUI*>(layout->GetItemAt(i));
            if (entry == nullptr) continue;
            order.push_back(entry);
            states.push_back({entry->IsVisible(), entry->IsSelectedEntry()});
        }
    }
    const std::optional<std::size_t> next = NeighbourEntry(states, step);
    if (!next) return false;
    SelectOption(order[*next]->OptionIndex(), true, true);
    return true;
}

COvantisUSBDevice* DeviceList::CurrentDevice() const {
    for (const CDeviceOptionUI* entry : entries_) {
        // The first entry in creation order that is visible and selected; hidden entries are never
        // current.
        if (entry->IsVisible() && entry->IsSelectedEntry()) return entry->Device();
    }
    return nullptr;
}

COvantisUSBDevice* DeviceList::PageFor(const InterfaceSlot& record) const {
    for (COvantisUSBDevice* page : pages_) {
        if (page->Identity().SameInterface(record)) return page;
    }
    return nullptr;
}

InterfaceSlot DeviceList::DeviceRecord(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    // An input collection is resolved to the protocol slot with the same vendor, product and kind.
    // If that slot is a paired receiver, its partner record is used, without checking that the
    // partner links back. With no protocol slot, the input slot itself is returned.
    if (slot.collectionRole == kRoleInput) {
        const auto protocol = ProtocolSlot(slots, slot.vendorId, slot.productId, slot.kind);
        if (!protocol) return slot;
        const InterfaceSlot& p = slots[*protocol];
        if (IsReceiverKind(p.kind) && p.paired != 0 && p.partner < slots.size()) {
            return slots[p.partner];
        }
        return p;
    }
    // A non-input receiver uses its partner only when the pairing is mutual, that is, the
    // partner's partner is s.
    if (IsReceiverKind(slot.kind) && slot.paired != 0 && slot.partner < slots.size() &&
        slots[slot.partner].partner == s) {
        return slots[slot.partner];
    }
    return slot;
}

bool DeviceList::PartnerAttached(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    const InterfaceSlot& slot = slots[s];
    // Attached means paired, in range, occupied with a non-empty path, and linking back to s.
    if (slot.paired == 0 || slot.partner >= slots.size()) return false;
    const InterfaceSlot& partner = slots[slot.partner];
    return partner.occupied != 0 && !partner.path.empty() && partner.partner == s;
}

void DeviceList::CreateStartPages() {
    // Only the mouse and keyboard rows are tried. Rows whose protocol slot is absent, or that
    // already have a page, are skipped.
    const std::vector<InterfaceSlot> slots = env_.watcher.Slots();
    for (std::size_t row : {kMousePageRow, kKeyboardPageRow}) {
        const DeviceOptionRow& r = DeviceOptionTable()[row];
        const auto slot = ProtocolSlot(slots, r.vendorId, r.productId, r.kind);
        if (!slot) continue;
        if (PageFor(slots[*slot]) == nullptr) CreatePage(row, slots[*slot]);
    }
}

void DeviceList::OnDeviceArrived(std::size_t s) {
    const std::vector<InterfaceSlot> slots = env_.watcher.Slots();
    // The slots are a snapshot copy, and an index outside it is ignored.
    if (s >= slots.size()) return;
    const InterfaceSlot& slot = slots[s];
    TraceKind(slot.kind, "添加一个键盘设备", "添加一个鼠标设备", "添加一个鼠标垫设备");
    const COvantisUSBDevice* page = PageFor(DeviceRecord(slots, s));
    // A page is also made when the record's page exists but has no entry.
    if (page == nullptr || EntryOf(page) == nullptr) CreatePageForSlot(slots, s);

    const bool attached =
        slot.collectionRole == kRoleInput ? AttachInput(slots, s) : AttachProtocol(slots, s);
    // The slot is only marked attached when the attach succeeded. The window is brought forward
    // either way.
    if (attached) env_.watcher.MarkAttached(s, true);
    if (env_.bringToFront) env_.bringToFront();
}

void DeviceList::CreatePageForSlot(const std::vector<InterfaceSlot>& slots, std::size_t s) {
    // The page is made for the device's protocol collection.
    const InterfaceSlot& slot = slots[s];
    const auto protocol = ProtocolSlot(slots, slot.vendorId, slot.productId, slot.kind);
    if (!protocol) return;
    const InterfaceSlot& p = slots[*protocol];
    uint16_t vendorId = p.vendorId;
    uint16_t productId = p.productId;
    uint16_t kind = p.kind;
    // A mouse receiver looks up its row as kMouse with its paired partner's vendor and product
    // ids. For example, a receiver paired to slot 3 uses slot 3's ids. A keyboard receiver keeps
    // its own ids and kind.
    if (kind == device_kind::kMouseReceiver) {
        kind = device_kind::kMouse;
        if (p.paired != 0 && p.partner < slots.size()) {
            vendorId = slots[p.partner].vendorId;
            productId = slots[p.partner].productId;
        }
    }
    const auto row = FindDeviceOptionRow(vendorId, productId, kind, 0);
    // When there is no matching table row, no page is made and the slot stays without a page.
    if (!row) return;
    CreatePage(*row, DeviceRecord(slots, *protocol));
}

// Returns null, creating nothing, when the kind has no page class or the window lacks the page
// tabs or the entry list. A missing power tab layout only leaves the page without a power display.
COvantisUSBDevice* DeviceList::CreatePage(std::size_t row, const InterfaceSlot& identity) {
    const DeviceOptionRow& option = DeviceOptionTable()[row];
    const DeviceLayoutRow& layout = DeviceLayoutTable()[row];
    std::unique_ptr<COvantisUSBDevice> made = MakePage(option.kind, env_.backend);
    if (!made) {
        Trace("no page class for the " + std::string(option.name) + " row");
        return nullptr;
    }
    auto* pageTabs = dynamic_cast<ui::CTabLayoutUI*>(env_.manager.FindControl(kPageTabsName));
    auto* powerTabs = dynamic_cast<ui::CTabLayoutUI*>(
        env_.manager.FindControl(std::string_view(option.powerTabLayout)));
    auto* entryList = dynamic_cast<ui::CContainerUI*>(env_.manager.FindControl(kEntryLayoutName));
    if (pageTabs == nullptr || entryList == nullptr) {
        Trace("device page not made: the window has no device_switch or device_select_layout");
        return nullptr;
    }

    // The power display, in the title bar's tab of power displays.
    CMpDevicePowerUI* power = nullptr;
    int powerIndex = -1;
    if (powerTabs != nullptr) {
        power =
            static_cast<CMpDevicePowerUI*>(powerTabs->Add(std::make_unique<CMpDevicePowerUI>()));
        power->SetName("device_power_" + std::string(option.name));
        if (!power->Build()) Trace("power display layout: " + power->Error());
        power->SetKindAndVariant(option.kind, option.variant);
        powerIndex = powerTabs->GetItemIndex(power);
        powerControls_.push_back(power);
    }

    // The page goes into the window first: it builds and initialises with
    // the window's manager.
    auto* page = static_cast<COvantisUSBDevice*>(pageTabs->Add(std::move(made)));
    ui::CDialogBuilder builder;
    builder.CreateInto(layout.pageLayout, env_.layouts, env_.manager, *page);
    // Layout errors are traced, and the page is still set up and listed.
    if (!builder.Error().empty()) Trace("device page layout: " + builder.Error());
    page->SetLayoutFile(std::string(layout.pageLayout));
    page->SetOwnerWindow(env_.ownerWindow);
    page->SetKeyCount(layout.keyEntries);
    page->SetLightCount(layout.lightEntries);
    // The headset row is the only one whose page is not given its option index.
    if (row != kHeadsetPageRow) page->SetOptionIndex(static_cast<int>(row));
    page->SetBatteryFlag(layout.battery);
    page->SetDataFolder(env_.dataRoot);
    page->SetDefaultDataFolder(env_.defaultData);
    page->SetKindName(std::string(option.name));
    page->SetPowerControl(power);
    page->SetIdentity(identity);
    page->SetDefaultsIndex(option.defaultsIndex);
    page->SetLightControlName(std::string(layout.lightControlName));

    auto* entry =
        static_cast<CDeviceOptionUI*>(entryList->Add(std::make_unique<CDeviceOptionUI>()));
    // New entries start hidden; they become visible only through SelectOption.
    entry->SetVisible(false);
    if (!entry->Build(option.optionLayout)) Trace("device entry layout: " + entry->Error());
    entry->SetOptionIndex(static_cast<int>(row));
    entry->SetSynchro(false);
    entry->SetGroup(option.tabHeaderGroup);
    entry->BindPage(pageTabs, pageTabs->GetItemIndex(page));
    // powerIndex stays -1 when there is no power tab layout.
    entry->BindPower(powerTabs, powerIndex);
    entry->SetIcons(option.kind, option.variant);
    entry->SetDeviceName(option.name);
    entry->SetDevice(page);
    // The callback captures this, so every entry routes its show and hide requests through
    // RequestOption.
    entry->SetOptionRequest([this](int index, int show) { RequestOption(index, show); });
    page->SetOptionEntry(entry);
    // Initialize runs after every setter and the entry link, so the page starts with its full
    // configuration.
    page->Initialize();
    if (env_.pageMade) env_.pageMade(*page);

    // Listed only after full setup; pages that failed earlier are never tracked.
    pages_.push_back(page);
    entries_.push_back(entry);
    return page;
}

void DeviceList::RequestOption(int optionIndex, int show) {
    // Through the window's queue when there is one, so that a timer handler
    // does not change the list under itself.
    if (env_.ownerWindow != 0 &&
        env_.manager.Loop().Post(env_.ownerWindow, message::kDeviceOption,
                                 static_cast<uintptr_t>(optionIndex), show)) {
        return;
    }
    OnDeviceOption(optionIndex, show);
}

void DeviceList::OnDeviceOption(int optionIndex, int show) {
    CDeviceOptionUI* entry = Entry(optionIndex);
    if (entry == nullptr) return;
    // A show of 0 drops the entry. Any other value selects it, but only if it is hidden; a visible
    // entry is left as it is.
    if (show == 0) {
        DropOption(optionIndex);
    } else if (!entry->IsVisible()) {
        SelectOption(optionIndex, true, true);
    }
}

void DeviceList::SelectOption(int optionIndex, bool visible, bool select) {
    CDeviceOptionUI* entry = Entry(optionIndex);
    if (entry == nullptr) return;
    entry->SetVisible(visible);
    if (select) {
        // Selecting deselects every other entry, including hidden ones, so at most one entry is
        // selected after this.
        for (CDeviceOptionUI* other : entries_) {
            if (other != entry) other->SelectEntry(false);
        }
        entry->SelectEntry(true);
    }
    UpdateNoDeviceLink();

    const int visibleCount = VisibleEntryCount();
    if (visibleCount <= 1) {
        // With at most one visible entry, sync lighting is turned off on every page.
        for (COvantisUSBDevice* page : pages_) page->SetSyncLighting(false);
    }
    if (env_.visibleEntriesChanged) env_.visibleEntriesChanged(visibleCount);
    int synchro = 0;
    for (const CDeviceOptionUI* e : entries_) synchro += e->IsVisible() && e->Synchro() ? 1 : 0;
    // Synchro needs two or more visible synchro entries. For example, with only one such entry,
    // every entry's synchro flag is cleared.
    if (synchro < 2) {
        for (CDeviceOptionUI* e : entries_) e->SetSynchro(false);
    }
}

void DeviceList::UpdateNoDeviceLink() {
    ui::CControlUI* noDevice = env_.manager.FindControl(kNoDeviceName);
    // With no visible entries, the no-device control is shown and both the page and power tab
    // layouts go back to item 0.
    if (VisibleEntryCount() > 0) {
        if (noDevice != nullptr) noDevice->SetVisible(false);
        return;
    }
    if (noDevice != nullptr) noDevice->SetVisible(true);
    for (std::string_view name : {kPageTabsName, kPowerTabsName}) {
        if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(env_.manager.FindControl(name))) {
            tabs->SelectItem(0);
        }
    }
}

void DeviceList::DropOption(int optionIndex) {
    CDeviceOptionUI* entry = Entry(optionIndex);
    if (entry == nullptr) return;
    const bool wasSelected = entry->IsVisible() && entry->IsSelectedEntry();
    // Secondary windows are closed, and the entry deselected, before hiding, and only when the
    // entry was the visible selection.
    if (wasSelected && env_.closeSecondaryWindows) env_.closeSecondaryWindows();
    if (wasSelected) entry->SelectEntry(false);
    SelectOption(optionIndex, false, false);
    if (!wasSelected) return;
    // The replacement is the first other visible entry in creation order, not layout order. If
    // none is visible, nothing is selected.
    for (CDeviceOptionUI* other : entries_) {
        if (other != entry && other->IsVisible()) {
            SelectOption(other->OptionIndex(), true, true);
            return;
        }
    }
}

}  // namespace halvorn
