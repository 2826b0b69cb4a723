// Deleting a macro: the questions, the store, and the renumbering of the
// key assignments in every profile of the device.

#include <system_error>

#include "models/usb_device.h"
#include "panels/device_profile_ui.h"
#include "panels/key_download.h"
#include "panels/macro/macro_control_names.h"
#include "panels/macro/macro_control_ui.h"
#include "platform/trace/trace.h"
#include "platform/ui/controls/list.h"

namespace halvorn {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kProfilePanel = "DeviceProfileItem";

bool SamePath(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    if (fs::equivalent(a, b, error)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

CBasicProfiledata* CMacroControlUI::ProfileOf(COvantisUSBDevice& device) {
    if (profileAccess_) return profileAccess_(device);
    return device.ProfileData();
}

bool CMacroControlUI::DeleteSelectedMacro(COvantisUSBDevice* device) {
    const int index = SelectedMacro();
    if (!store_ || index < 0) return false;
    // Without a way to ask, nothing is deleted.
    if (prompts_ == nullptr || !prompts_->Confirm(macro::text::kConfirmDelete)) return false;
    CBasicProfiledata* profile = device != nullptr ? ProfileOf(*device) : nullptr;
    if (profile != nullptr && macro::UsesMacro(profile->GetKeyList(), index) &&
        !prompts_->Confirm(macro::text::kConfirmDeleteUsed)) {
        return false;
    }
    // The macro goes first: when it cannot, every profile stays as it was.
    if (store_->Delete(index) != MacroResult::kDone) {
        Trace("macro " + std::to_string(index) + " not deleted");
        return false;
    }
    // The profile in memory holds the key edits not saved yet: it is
    // renumbered as well, so that they keep naming the same macros.
    std::vector<KeyAssignRecord> inMemory =
        profile != nullptr ? profile->GetKeyList() : std::vector<KeyAssignRecord>{};
    const bool memoryChanged = macro::FixUpDeletedMacro(inMemory, index);
    const bool currentChanged =
        device != nullptr && (FixUpProfiles(*device, profile, index) || memoryChanged);

    NamesChanged(device);
    if (device != nullptr && currentChanged) {
        if (memoryChanged) profile->SetKeyList(inMemory);
        device->ApplyProfile();  // the renumbered keys
        device->RefreshPage();
        Download(*device);
    }
    ShowMacroNames(0);
    return true;
}

bool CMacroControlUI::FixUpProfiles(COvantisUSBDevice& device, CBasicProfiledata* profile,
                                    int deleted) {
    if (profile == nullptr) return false;
    const fs::path current = profile->GetProfilePath();
    std::vector<fs::path> paths;
    if (auto* panel = dynamic_cast<CDeviceProfileUI*>(device.FindSubControl(kProfilePanel))) {
        const int count = panel->GetProfileCount();
        for (int i = 0; i < count; ++i) paths.push_back(panel->GetProfilePathAt(i));
    }
    bool currentSeen = false;
    for (const fs::path& path : paths) currentSeen = currentSeen || SamePath(path, current);
    if (!currentSeen && !current.empty()) paths.push_back(current);  // a page without the panel

    bool currentChanged = false;
    for (const fs::path& path : paths) {
        if (path.empty() || !fs::exists(path)) continue;
        profile->LoadSecondaryProfile(path);
        std::vector<KeyAssignRecord> keys = profile->GetSecondaryKeyList();
        if (!macro::FixUpDeletedMacro(keys, deleted)) continue;
        profile->SetSecondaryKeyList(keys);
        if (!profile->SaveSecondaryTo(path)) {
            Trace("macro numbers not written to " + path.string());
            continue;
        }
        if (SamePath(path, current)) currentChanged = true;
    }
    return currentChanged;
}

void CMacroControlUI::Download(COvantisUSBDevice& device) {
    DownloadKeyAssignments(device, prompts_);
}

}  // namespace halvorn
