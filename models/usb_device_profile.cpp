// Where a device page keeps its profile and light configuration: the same
// files for every kind, in the device's own folder.
#include <string>

#include "models/usb_device.h"
#include "platform/trace/trace.h"

namespace halvorn {

// Empty when there is no profile id or no data folder; otherwise the id plus ".Json" inside that
// folder, so id "abc" gives folder/abc.Json.
std::filesystem::path COvantisUSBDevice::ProfilePath() const {
    const std::string id = GetProfileId();
    if (id.empty()) return {};
    const auto folder = DeviceDataFolder();
    return folder.empty() ? folder : folder / (id + ".Json");
}

// Every path is set on the profile data before anything loads; the profile loads only when
// ProfilePath is not empty, and the light config only when the folder is not.
void COvantisUSBDevice::LoadProfileFiles() {
    CBasicProfiledata* profile = ProfileData();
    if (profile == nullptr) return;
    const auto folder = DeviceDataFolder();
    profile->SetDefaultProfilePath(DefaultProfilePath());
    profile->SetProfilePath(ProfilePath());
    if (!folder.empty()) profile->SetLightConfigPath(folder / kLightConfigFile);
    const auto path = ProfilePath();
    if (path.empty()) {
        Trace(KindName() + " profile without a file: no UUID or data folder");
    } else {
        profile->LoadProfile(path);
    }
    if (!folder.empty()) profile->LoadLightConfig(folder / kLightConfigFile);
}

int COvantisUSBDevice::LoadProfile() {
    LoadProfileFiles();
    return ApplyProfile();
}

// Stops with a trace when there is no profile data, no default path, or the load returns null;
// otherwise it applies, saves and refreshes the page, in that order.
void COvantisUSBDevice::LoadDefaultProfile() {
    CBasicProfiledata* profile = ProfileData();
    const auto defaults = DefaultProfilePath();
    if (profile == nullptr || defaults.empty() || profile->LoadProfile(defaults).isNull()) {
        Trace(kindName_ + " default profile missing");
        return;
    }
    ApplyProfile();
    SaveProfile();
    RefreshPage();
}

void COvantisUSBDevice::SaveProfile() {
    CBasicProfiledata* profile = ProfileData();
    if (profile != nullptr && !profile->SaveProfile()) Trace(KindName() + " profile not saved");
}

}  // namespace halvorn
