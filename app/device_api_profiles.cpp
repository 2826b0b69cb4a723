// The device API's profile methods, through the page's profile panel.

#include <algorithm>
#include <string>
#include <vector>

#include "app/api_arguments.h"
#include "app/device_api.h"
#include "app/main_wnd.h"
#include "panels/device_profile_ui.h"
#include "platform/ui/controls/combo.h"

namespace halvorn {

using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;
using namespace api;

ui::CComboUI* DeviceApi::ProfileCombo(COvantisUSBDevice& page) {
    return dynamic_cast<ui::CComboUI*>(page.FindSubControl(kProfileCombo));
}

ApiReply DeviceApi::CallProfile(COvantisUSBDevice& page, std::string_view method,
                                const std::vector<ApiValue>& arguments) {
    CDeviceProfileUI* panel = window_.PanelsOf(page).profile;
    ui::CComboUI* combo = ProfileCombo(page);
    // Both the profile panel and the combo must exist. Without either, every method is refused
    // here before its arguments are checked, so even an unknown method name gets kRefused instead
    // of kUnknownMethod.
    if (panel == nullptr || combo == nullptr) {
        return ApiReply::Fail(api_error::kRefused, "the device has no profiles");
    }
    // Reads the combo's item texts afresh on each call, so a call made after a panel operation
    // sees the list as that operation left it.
    const auto names = [&] {
        std::vector<std::string> list;
        for (int i = 0; i < combo->GetCount(); ++i) list.push_back(combo->GetItemAt(i)->GetText());
        return list;
    };
    // Maps a panel result to a reply. kDone gives an empty reply with no error. kWriteFailed, and
    // any value not listed, fall out of the switch to the shared write-failure reply.
    const auto failed = [](ProfileResult result, std::string_view what) {
        switch (result) {
            case ProfileResult::kDone:
                return ApiReply{};
            case ProfileResult::kRefused:
                return ApiReply::Fail(api_error::kRefused,
                                      std::string(what) + ": refused (at most 50 profiles)");
            case ProfileResult::kInvalid:
                return ApiReply::Fail(api_error::kFileFailed,
                                      std::string(what) + ": the profile files are not usable");
            case ProfileResult::kWriteFailed:
                break;
        }
        return ApiReply::Fail(api_error::kFileFailed,
                              std::string(what) + ": a profile file could not be written");
    };
    // The name of the profile a list operation appended.
    const auto appended = [&](ProfileResult result, std::string_view what) {
        // On success this depends on the operation having put its new profile last in the combo,
        // since the reply's value is the last item's text.
        ApiReply reply = failed(result, what);
        if (!reply.error) reply.values.push_back(names().back());
        return reply;
    };

    if (method == "SelectProfile") {
        // Expect returns a reply only when the arguments do not match the listed shape; argument 0
        // is then the string "name".
        if (auto bad = Expect(arguments, {{"name", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::vector<std::string> list = names();
        // Only an exact, case-sensitive match counts; if two items have the same text, the first
        // one is selected.
        const auto it = std::find(list.begin(), list.end(), name);
        if (it == list.end()) return Invalid("name", "no profile is called '" + name + "'");
        combo->SelectItem(static_cast<int>(it - list.begin()), false);
        // The combo selection is made before the apply. A false return gives kRefused, and the
        // combo keeps the new selection.
        if (!panel->ApplySelectedProfile()) {
            return ApiReply::Fail(api_error::kRefused, "name: '" + name + "' cannot be used now");
        }
        return {};
    }
    if (method == "AddProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return appended(panel->AddProfile(), "AddProfile");
    }
    if (method == "CopyProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return appended(panel->CopyProfile(), "CopyProfile");
    }
    if (method == "RenameProfile") {
        if (auto bad = Expect(arguments, {{"name", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        // Names that NameProblem rejects never reach the panel. A blank result from the panel is
        // still mapped, to the same Invalid shape.
        if (std::optional<std::string> problem = NameProblem(name))
            return Invalid("name", *problem);
        switch (panel->RenameProfile(name)) {
            case RenameResult::kRenamed:
                return {};
            case RenameResult::kTaken:
                return ApiReply::Fail(api_error::kRefused,
                                      "name: another profile is called '" + name + "'");
            case RenameResult::kBlank:
                return Invalid("name", "is blank");
            // kFailed, and any unlisted result, fall through to the list-write failure below.
            case RenameResult::kFailed:
                break;
        }
        return ApiReply::Fail(api_error::kFileFailed, "the profile list could not be written");
    }
    if (method == "DeleteProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        // Checked before the panel is asked, so a count of 1 (or 0) is refused with this message
        // and not through failed.
        if (combo->GetCount() <= 1) {
            return ApiReply::Fail(api_error::kRefused, "the last profile is never deleted");
        }
        return failed(panel->DeleteProfile(), "DeleteProfile");
    }
    if (method == "ResetProfile") {
        if (auto bad = Expect(arguments, {})) return *bad;
        return failed(panel->ResetProfile(), "ResetProfile");
    }
    if (method == "ImportProfile") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        // The file must pass the readability check before the panel sees it. kInvalid gets a
        // message naming the path instead of failed's generic one, and every other result goes
        // through appended.
        if (auto bad = CheckReadableFile("path", path)) return *bad;
        const ProfileResult result = panel->ImportProfile(path);
        if (result == ProfileResult::kInvalid) {
            return ApiReply::Fail(api_error::kFileFailed, "path: " + path + " is not a profile");
        }
        return appended(result, "ImportProfile");
    }
    if (method == "ExportProfile") {
        if (auto bad = Expect(arguments, {{"path", kString}})) return *bad;
        const std::string& path = *Argument<std::string>(arguments, 0);
        if (auto bad = CheckWritablePath("path", path)) return *bad;
        // Any result other than kDone, kRefused included, is reported as a write failure for the
        // path.
        if (panel->ExportProfile(path) != ProfileResult::kDone) {
            return ApiReply::Fail(api_error::kFileFailed,
                                  "path: " + path + " could not be written");
        }
        return {};
    }
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

}  // namespace halvorn
