// The main window's side of input capture: the hooks the key assignment
// panel and the macro editor ask for, the hook messages they receive, and
// the macro editor's action menu.

#include <string>

#include "app/main_wnd.h"
#include "app/message_ids.h"
#include "models/keyboard_device.h"
#include "panels/capture/device_hook.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/macro/macro_control_ui.h"
#include "platform/input/hook_records.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

// The macro hook messages and the capture kind each stands for.
struct MacroHook {
    // Looked up through HookMessageId on every routed message and compared with the message
    // number.
    std::string_view name;
    // The capture kind handed to the macro panel with the record.
    int kind;
    // Chooses whether lParam is read as a mouse or a keyboard hook record.
    bool mouse;
};
// Each of the four macro capture kinds appears once for the keyboard and once for the mouse.
// RouteHookMessage tries the entries in this order.
constexpr MacroHook kMacroHooks[] = {
    {"WM_HOOK_KEY_KBMACRO_MSG", input::capture_kind::kMacroEnd, false},
    {"WM_HOOK_KEY_KBMACROPREVIOUS_MSG", input::capture_kind::kMacroBefore, false},
    {"WM_HOOK_KEY_KBMACROLATER_MSG", input::capture_kind::kMacroAfter, false},
    {"WM_HOOK_KEY_KBMACROSINGLE_MSG", input::capture_kind::kMacroReplace, false},
    {"WM_HOOK_KEY_MSMACRO_MSG", input::capture_kind::kMacroEnd, true},
    {"WM_HOOK_KEY_MSMACROPREVIOUS_MSG", input::capture_kind::kMacroBefore, true},
    {"WM_HOOK_KEY_MSMACROLATER_MSG", input::capture_kind::kMacroAfter, true},
    {"WM_HOOK_KEY_MSMACROSINGLE_MSG", input::capture_kind::kMacroReplace, true},
};

}  // namespace

// Returns the first descendant of the page with class "MacroControl" that really is a
// CMacroControlUI. It gives null for a null page or a page with no such panel, which every caller
// below relies on.
CMacroControlUI* CMainWnd::MacroPanelOf(COvantisUSBDevice* page) {
    if (page == nullptr) return nullptr;
    for (ui::CControlUI* found : PaintManager().FindSubControlsByClass(page, "MacroControl")) {
        if (auto* panel = dynamic_cast<CMacroControlUI*>(found)) return panel;
    }
    return nullptr;
}

// A page with no macro panel is left alone. The handlers capture `page` by reference, so the page
// must outlive its panel's handlers. The folder, prompts and dialogs are set before LoadMacroList
// reads the list.
void CMainWnd::WireMacroPanel(COvantisUSBDevice& page) {
    CMacroControlUI* macros = MacroPanelOf(&page);
    if (macros == nullptr) return;
    macros->SetDataFolder(page.DeviceDataFolder());
    macros->SetPrompts(this);
    macros->SetFileDialogs(env_.fileDialogs, Frame());
    macros->SetCaptureControl([this](int kind) { return StartMacroCapture(kind); },
                              [this] { StopMacroCapture(); });
    // Keeps the key set panel's macro list on the same page in step with the macro names.
    macros->SetNamesHandler([this, &page](const std::vector<std::string>& names) {
        if (CKeySetControlUI* keys = KeySetPanelOf(&page)) keys->FillMacroList(names);
    });
    macros->SetMenuOpener([this](std::string_view layout) { ShowPanelMenu(layout); });
    // The origin is computed at each call, so it follows the window as it moves; it is (0,0) when
    // there is no frame.
    macros->SetScreenOrigin([this] {
        return Frame() ? Frame()->ClientToScreen({0, 0}) : ui::Point{};
    });
    macros->LoadMacroList();
}

CDeviceHook& CMainWnd::Hook() {
    // The hook is made on first use. With no input capture given, a null capture is made, kept in
    // nullCapture_ and stored in env_.input, so every later call uses that one.
    if (!hook_) {
        if (env_.input == nullptr) {
            nullCapture_ = input::MakeNullInputCapture();
            env_.input = nullCapture_.get();
        }
        hook_ = std::make_unique<CDeviceHook>(Loop(), *env_.input);
    }
    return *hook_;
}

// While a macro records, the device list and the profile panel rest: the
// recording belongs to the device and profile it started on.
bool CMainWnd::StartMacroCapture(int kind) {
    // Install reports 1 on success here. The locks are set only then, so a failed start leaves the
    // list and profile panel usable.
    if (Hook().Install(0, kind, Id(), 1, 1) != 1) return false;
    SetCaptureLocks(true);
    return true;
}

void CMainWnd::StopMacroCapture() {
    // The hook goes before the locks are released, so no captured message arrives after the device
    // list is usable again.
    Hook().Uninstall();
    SetCaptureLocks(false);
}

void CMainWnd::SetCaptureLocks(bool capturing) {
    // Disabling the device list keeps the selection from changing while a macro records.
    if (ui::CControlUI* list = PaintManager().FindControl("device_select_layout")) {
        list->SetEnabled(!capturing);
    }
    if (!devices_) return;
    // Only the current device's profile panel is locked. Nothing further is locked when there is
    // no device list.
    if (CDeviceProfileUI* profile = ProfilePanelOf(devices_->CurrentDevice())) {
        profile->SetEnabled(!capturing);
    }
}

// Message 1054 from the key edit's focus: capture one key, or stop.
void CMainWnd::OnHookControl(uintptr_t install) {
    // Any value other than 1 means stop. Stopping uninstalls only a single-key capture, so the key
    // edit losing focus cannot end a macro recording.
    if (install == 1) {
        Hook().Install(0, input::capture_kind::kSingleKey, Id(), 1, 1);
    } else if (hook_ && hook_->Kind() == input::capture_kind::kSingleKey) {
        hook_->Uninstall();
    }
}

// The selected device leaves: a capture for it ends.
void CMainWnd::EndCaptureForDroppedDevice() {
    // The route only acts while a keyboard hook is installed.
    if (!hook_ || !hook_->KeyboardInstalled()) return;
    if (devices_) {
        if (CMacroControlUI* macros = MacroPanelOf(devices_->CurrentDevice())) {
            // A recording panel ends its own capture and the method returns here. Otherwise the
            // hook is removed directly and the locks released.
            if (macros->IsCapturing()) {
                macros->StopCapture();
                return;
            }
        }
    }
    hook_->Uninstall();
    SetCaptureLocks(false);
}

bool CMainWnd::RouteHookMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    COvantisUSBDevice* page = devices_ ? devices_->CurrentDevice() : nullptr;
    // The single-key message is always reported handled, even when there is no record or no key
    // panel, so it is not passed on.
    if (message == HookMessageId("WM_HOOK_KEY_SINGLEKEY_MSG")) {
        const auto* record = reinterpret_cast<const input::KeyboardHookRecord*>(lParam);
        CKeySetControlUI* keys = KeySetPanelOf(page);
        if (record != nullptr && keys != nullptr) {
            keys->OnCapturedKey(*page, static_cast<uint32_t>(wParam), *record);
        }
        return true;
    }
    // Each message is compared with the ids of the table's entries, in order, until one matches.
    for (const MacroHook& hook : kMacroHooks) {
        if (message != HookMessageId(hook.name)) continue;
        if (hook.mouse && hook.kind == input::capture_kind::kMacroEnd) Trace("WM_HOOK_KEY_MSMACRO");
        CMacroControlUI* macros = MacroPanelOf(page);
        // A macro message with no panel or no record is still taken, so it is dropped rather than
        // routed elsewhere.
        if (macros == nullptr || lParam == 0) return true;
        if (hook.mouse) {
            macros->OnMouseHook(hook.kind, static_cast<uint32_t>(wParam),
                                *reinterpret_cast<const input::MouseHookRecord*>(lParam));
        } else {
            macros->OnKeyboardHook(hook.kind, static_cast<uint32_t>(wParam),
                                   *reinterpret_cast<const input::KeyboardHookRecord*>(lParam));
        }
        return true;
    }
    // Not a hook message: the caller goes on handling it.
    return false;
}

void CMainWnd::ShowPanelMenu(std::string_view layout) {
    // The previous menu is destroyed before the new one loads. If the load fails, panelMenu_ stays
    // empty.
    panelMenu_.reset();
    std::string error;
    panelMenu_ = ui::CMenuWnd::Load(Context(), layout, &error);
    if (!panelMenu_) {
        Trace("panel menu: " + error);
        return;
    }
    // The menu opens at the cursor, its top-left corner at the pointer.
    panelMenu_->Show(*this, System().CursorPos(), ui::menu_align::kLeft | ui::menu_align::kTop);
}

// A menu item of a panel's menu, for the current page; false for the rest.
bool CMainWnd::RouteMenuToPanels(const ui::MenuCmd& command) {
    COvantisUSBDevice* page = devices_ ? devices_->CurrentDevice() : nullptr;
    CMacroControlUI* macros = MacroPanelOf(page);
    // The page is dereferenced only when a macro panel was found. MacroPanelOf returns null for a
    // null page, so *page is never null here.
    return macros != nullptr && macros->HandleMenuCommand(command.name, *page);
}

}  // namespace halvorn
