// The device API's key and macro methods, through the page's key page and
// macro editor.

#include <algorithm>
#include <string>
#include <vector>

#include "app/api_arguments.h"
#include "app/device_api.h"
#include "app/main_wnd.h"
#include "models/usb_device.h"
#include "panels/keyset/key_assignment_codes.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/macro/macro_control_ui.h"
#include "profile/macro_store.h"

namespace halvorn {

namespace fs = std::filesystem;
using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;
using namespace api;

namespace {

// The file a caller named, given as the user's choice in a file dialog.
class NamedFile final : public ui::IFileDialogs {
public:
    // Holds the caller's path and answers each dialog request with it, so the panel's import or
    // export never sees a cancel.
    explicit NamedFile(fs::path path) : path_(std::move(path)) {}
    // The dialog options are ignored: open and save both return the same path.
    std::optional<fs::path> OpenFile(const ui::FileDialogOptions&) override { return path_; }
    std::optional<fs::path> SaveFile(const ui::FileDialogOptions&) override { return path_; }

private:
    fs::path path_;
};

// The macro panel takes `file` from its dialogs while this lives.
class DialogsScope {
public:
    // Swaps the panel's dialogs for `file` for this object's lifetime; the destructor puts back
    // the window's own dialogs. Declare the NamedFile before the scope, so that it outlives the
    // scope.
    DialogsScope(CMacroControlUI& panel, CMainWnd& window, NamedFile& file)
        : panel_(panel), window_(window) {
        panel_.SetFileDialogs(&file, window_.Frame());
    }
    ~DialogsScope() { panel_.SetFileDialogs(window_.FileDialogs(), window_.Frame()); }
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

private:
    CMacroControlUI& panel_;
    CMainWnd& window_;
};

}  // namespace

ApiReply DeviceApi::CallKeys(COvantisUSBDevice& page, std::string_view method,
                             const std::vector<ApiValue>& arguments) {
    // Dereferenced without a check: the page is taken to have a key page.
    CKeySetControlUI& panel = *window_.PanelsOf(page).keys;
    // The second argument's name follows the method: "code" for AssignKey, "macro" for anything
    // else, so an unknown method is checked as if it were AssignMacro before reaching the
    // unknown-method reply.
    if (auto bad = Expect(arguments,
                          {{"key", kInt}, {method == "AssignKey" ? "code" : "macro", kString}})) {
        return *bad;
    }
    const int32_t key = *Argument<int32_t>(arguments, 0);
    const std::string& text = *Argument<std::string>(arguments, 1);
    const std::optional<KeyAssignRecord> current = page.GetKeyAssignment(key);
    if (!current) {
        return Invalid("key", std::to_string(key) + " is no key of this device that takes a code");
    }
    // Works on a copy, so every field other than assignment keeps what the device holds.
    KeyAssignRecord record = *current;
    if (method == "AssignKey") {
        // "default" restores the key's own default assignment rather than parsing a code.
        if (text == "default") {
            record.assignment = record.defaultAssignment;
        } else {
            const std::optional<KeyCode> code = ParseKeyCode(text);
            // A code whose type has no page in the key page is refused, like text that does not
            // parse.
            if (!code || keyset::PageOfType(code->type) < 0) {
                return Invalid("code", "'" + text + "' is not tt:hh:ll of a known function");
            }
            const bool macro =
                code->type == keyset::type::kMacro || code->type == keyset::type::kMacroRepeat;
            // For a macro type the high byte is the macro's index; with three macros, an index of
            // 3 or more is refused.
            if (macro && code->high >= page.MacroNames().size()) {
                return Invalid("code", "'" + text + "' names no macro of this device");
            }
            record.assignment = *code;
        }
    } else if (method == "AssignMacro") {
        const std::vector<std::string>& macros = page.MacroNames();
        const auto it = std::find(macros.begin(), macros.end(), text);
        if (it == macros.end()) return Invalid("macro", "no macro is called '" + text + "'");
        // Builds the macro code from the macro's list index in the high byte, with a low byte of
        // 0.
        record.assignment = {keyset::type::kMacro, static_cast<uint8_t>(it - macros.begin()), 0};
    } else {
        return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
    }
    // A mouse keeps one key on the left button, as its key page does.
    if (panel.GetDeviceKind() == CKeySetControlUI::kMouseKind &&
        !keyset::MayEditMouseKey(page.GetKeyAssignments(), key)) {
        return ApiReply::Fail(api_error::kRefused, "key: the only left button keeps its function");
    }
    // Writing now would carry the window's unsaved edits to the device along with this one, so the
    // call is refused.
    if (panel.KeyEditPending()) {
        return ApiReply::Fail(api_error::kRefused,
                              "key assignments edited in the window are not written to the "
                              "device yet: save or drop them there first");
    }
    // As the key page's apply and download.
    if (!page.SetKeyAssignment(record)) {
        return Invalid("key", std::to_string(key) + " takes no code");
    }
    // Label refresh, download to the device, then redisplay, the same order as the key page's
    // apply and download.
    page.RefreshKeyLabels();
    panel.Download(page);
    panel.ShowKeyAgain(page);
    return {};
}

ApiReply DeviceApi::CallMacros(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ApiValue>& arguments) {
    CMacroControlUI& panel = *window_.PanelsOf(page).macros;
    // Refused before any argument is checked, since both methods work through the panel's dialogs.
    if (panel.IsCapturing()) {
        return ApiReply::Fail(api_error::kRefused, "a macro is being recorded in the window");
    }
    if (method == "ImportMacro") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        // Checked before the dialogs are swapped, so a bad path leaves the panel untouched.
        if (auto bad = CheckReadableFile("path", path)) return *bad;
        NamedFile file(path);
        const DialogsScope scope(panel, window_, file);
        // The panel's import opens its dialog, gets `path` from NamedFile, and adds the macro to
        // this page.
        const MacroResult result = panel.ImportFromDialog(&page);
        if (result == MacroResult::kRefused) {
            return ApiReply::Fail(api_error::kRefused,
                                  "at most " + std::to_string(MacroStore::kMaxMacros) + " macros");
        }
        if (result != MacroResult::kDone) return {};  // told: the prompts' error
        // A successful import appends, so the last name is the new macro's; it is returned to the
        // caller.
        return {std::nullopt, {ApiValue(panel.GetMacroNames().back())}};
    }
    if (method == "ExportMacro") {
        if (auto bad = Expect(arguments, {{"macro", kString}, {"path", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::string& path = *Argument<std::string>(arguments, 1);
        // A copy, since selecting and exporting go through the panel while the index is in use.
        const std::vector<std::string> names = panel.GetMacroNames();
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end()) return Invalid("macro", "no macro is called '" + name + "'");
        if (auto bad = CheckWritablePath("path", path)) return *bad;
        // Export writes the selected macro, so the named one is selected first.
        panel.SelectMacro(static_cast<int>(it - names.begin()));
        NamedFile file(path);
        const DialogsScope scope(panel, window_, file);
        panel.ExportToDialog();
        return {};
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

}  // namespace halvorn
