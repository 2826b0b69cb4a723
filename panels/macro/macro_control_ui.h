#pragma once

// The macro editor of a keyboard or mouse page: the device's macros in
// "macro_name_list" (add, rename, delete, import, export) and the actions of
// the selected one in "macro_action_list" (record, insert, edit, reorder,
// delete, delays). The macros are a MacroStore in the device's data folder;
// key assignments name a macro by its place in that list, so deleting one
// renumbers the assignments of every profile of the device.
//
// Set-up, by the device class when it builds its page: SetDataFolder, then
// LoadMacroList; GetMacroNames gives the names to the key assignment panel.
//
// Recording: the panel asks the main window to capture input with the
// capture kind (4 at the end, 8 before the selected action, 16 after it, 32
// to replace its key); the main window hands every hook message of that
// kind to OnKeyboardHook / OnMouseHook until the panel asks it to stop.
//
// The main window plugs in the prompts, the file dialogs, the capture and
// menu hooks, and hands the panel of the shown keyboard or mouse page its
// notifications (HandleNotify) and the macro action menu's choices
// (HandleMenuCommand).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panels/macro/macro_events.h"
#include "panels/prompts.h"
#include "platform/input/hook_records.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/notify.h"
#include "profile/macro_store.h"

namespace halvorn::ui {
class CEditUI;
class CListUI;
}  // namespace halvorn::ui

namespace halvorn {

class COvantisUSBDevice;
class CBasicProfiledata;
class CDeviceProfileUI;

class CMacroControlUI : public ui::CHorizontalLayoutUI {
public:
    // Starts capturing input of `kind` (installs the hooks, disables the
    // device selection and the profile panel); false when it cannot.
    using CaptureStart = std::function<bool(int kind)>;
    using CaptureStop = std::function<void()>;
    // Milliseconds on the clock the hook records' `time` is taken from.
    using TickClock = std::function<uint32_t()>;
    // The macro names changed (add, rename, delete, import): the key
    // assignment panel's macro list is to show these.
    using NamesHandler = std::function<void(const std::vector<std::string>& names)>;
    // Opens the menu layout at the cursor for this window; its choices come
    // back through HandleMenuCommand.
    using MenuOpener = std::function<void(std::string_view layout)>;
    // The profile object of a device page, or null.
    using ProfileAccess = std::function<CBasicProfiledata*(COvantisUSBDevice&)>;
    // Where the window's client area starts on the screen (hook positions
    // are screen coordinates).
    using ScreenOrigin = std::function<ui::Point()>;

    static constexpr int kScrollTimerId = 1071;
    static constexpr int kScrollDelayMs = 50;
    static constexpr int kNameItemHeight = 30;
    static constexpr const char* kMenuLayout = "XML\\Menus\\macro_action_menu.xml";
    static constexpr const char* kFilterDescription = "Macro Files(*.mac)";
    static constexpr const char* kFilterPattern = "*.mac;";

    std::string_view GetClass() const override { return "MacroControl"; }

    // --- Set-up by the device class -----------------------------------------

    void SetDataFolder(std::filesystem::path folder,
                       std::string indexFileName = MacroStore::kIndexFileName);
    // Dates new macro identifiers; the system clock when not set.
    void SetClock(MacroStore::Clock clock) { clock_ = std::move(clock); }
    // Fills the name list from the index; the macro selected before stays
    // selected when it still exists, else the first one is. A recording in
    // progress is stopped and saved first.
    void LoadMacroList();
    std::vector<std::string> GetMacroNames();

    // --- Wiring by the main window -------------------------------------------

    void SetPrompts(IPrompts* prompts) { prompts_ = prompts; }
    void SetFileDialogs(ui::IFileDialogs* dialogs, ui::IWindowFrame* owner = nullptr) {
        dialogs_ = dialogs;
        owner_ = owner;
    }
    void SetCaptureControl(CaptureStart start, CaptureStop stop) {
        captureStart_ = std::move(start);
        captureStop_ = std::move(stop);
    }
    // A steady millisecond clock when not set.
    void SetTickClock(TickClock clock) { tick_ = std::move(clock); }
    void SetNamesHandler(NamesHandler handler) { namesHandler_ = std::move(handler); }
    void SetMenuOpener(MenuOpener opener) { menuOpener_ = std::move(opener); }
    // The keyboard's profile when not set.
    void SetProfileAccess(ProfileAccess access) { profileAccess_ = std::move(access); }
    void SetScreenOrigin(ScreenOrigin origin) { screenOrigin_ = std::move(origin); }

    // The notifications of the panel's controls and rows; true when it acted.
    bool HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device);
    // An item of the macro action menu; true when it is one.
    bool HandleMenuCommand(std::string_view item, COvantisUSBDevice& device);

    // Hook messages while capturing: `captureKind` is the kind the message
    // was sent for (4, 8, 16 or 32), `message` its wParam. Others are ignored.
    void OnKeyboardHook(uint32_t captureKind, uint32_t message,
                        const input::KeyboardHookRecord& record);
    void OnMouseHook(uint32_t captureKind, uint32_t message, const input::MouseHookRecord& record);

    // --- Operations -----------------------------------------------------------

    // Starts recording with a macro selected (and, for 8, 16 and 32, an
    // action selected when events arrive); false when nothing started.
    bool StartCapture(int kind, macro::TimeMode mode);
    // Ends recording and saves the macro. Nothing when not capturing.
    void StopCapture();
    bool IsCapturing() const { return capturing_; }
    int CurrentCaptureKind() const { return captureKind_; }
    int FixedDelay() const { return fixedDelay_; }

    MacroResult AddMacro(COvantisUSBDevice* device);
    MacroRenameResult RenameSelectedMacro(COvantisUSBDevice* device);
    // Asks, deletes and renumbers the assignments; false when refused or failed.
    bool DeleteSelectedMacro(COvantisUSBDevice* device);
    MacroResult ImportFromDialog(COvantisUSBDevice* device);
    MacroResult ExportToDialog();

    // Writes the selected macro from the rows; the delay edits show what
    // was stored.
    MacroResult SaveSelectedMacro();
    // The selected macro's file again, unsaved changes dropped.
    void ReloadSelectedMacro();
    void SelectMacro(int index);
    int SelectedMacro();
    int SelectedRow();
    std::vector<MacroEvent> RowEvents();

    // Rows: to `target` (clamped), keeping the selection; then saved.
    void MoveSelectedRow(int target);
    void DeleteSelectedRow();
    void DeleteAllRows();
    // After the selected row (at the top without one), each with the fixed
    // delay; the last one selected; then saved.
    void InsertEvents(const std::vector<MacroEvent>& events);
    void InsertMove(macro::MoveDirection direction);

    void DoEvent(ui::UIEvent& event) override;  // the scroll timer

private:
    bool Owns(const ui::CControlUI* control) const;
    ui::CControlUI* Control(std::string_view name);
    ui::CListUI* NameList();
    ui::CListUI* ActionList();
    void ShowMacroNames(int select);
    void ShowSelectedMacro();
    void EnableMacroTools(bool on);
    void SetIdleState(bool idle);
    void NamesChanged(COvantisUSBDevice* device);
    void Inform(std::string_view textId);
    ui::FileDialogOptions DialogOptions() const;
    uint32_t Tick() const;
    // The rows' events, each delay edit brought to the value stored.
    std::vector<MacroEvent> CollectEvents();
    void ShowRows(const std::vector<MacroEvent>& events);
    void ScrollToSelection();
    void Record(const MacroEvent& event, uint32_t time);
    void ReplaceSelected(const MacroEvent& event);
    bool InStopButton(ui::Point screen);
    // Renumbers the assignments of every profile; true when the current
    // profile changed.
    bool FixUpProfiles(COvantisUSBDevice& device, CBasicProfiledata* profile, int deleted);
    void Download(COvantisUSBDevice& device);
    CBasicProfiledata* ProfileOf(COvantisUSBDevice& device);

    std::filesystem::path dataFolder_;
    std::string indexFileName_ = MacroStore::kIndexFileName;
    MacroStore::Clock clock_;
    std::optional<MacroStore> store_;

    IPrompts* prompts_ = nullptr;
    ui::IFileDialogs* dialogs_ = nullptr;
    ui::IWindowFrame* owner_ = nullptr;
    CaptureStart captureStart_;
    CaptureStop captureStop_;
    TickClock tick_;
    NamesHandler namesHandler_;
    MenuOpener menuOpener_;
    ProfileAccess profileAccess_;
    ScreenOrigin screenOrigin_;

    bool capturing_ = false;
    int captureKind_ = 0;
    int fixedDelay_ = macro::kDefaultFixedDelay;
    macro::DelayClock delays_;
    macro::KeyRepeatFilter repeats_;
    std::optional<MacroEvent> lastMouse_;
    bool previousEvent_ = false;

    // Looked up by name on first use; they live as long as the panel.
    ui::CListUI* nameList_ = nullptr;
    ui::CListUI* actionList_ = nullptr;
};

}  // namespace halvorn
