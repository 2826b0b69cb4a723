#pragma once

// The program's answer to the device API (platform/ipc/device_api.h): one
// object per device whose entry the device list shows, its properties read
// from the page (device base class, profile panel, light record), and its
// methods run through the page's own panels, as the window's controls run
// them: the panel's handler, the profile save, the device write. What the
// panels would tell the user in a message window becomes the call's error.
//
// Every argument is checked before anything is touched: a bad one is
// answered with InvalidArgs naming it, and nothing is written to the device
// or to a file for it.
//
// UI thread only. The kind-specific parts (the keyboard's key colours, the
// headset's sound settings) are small additions beside the common ones.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/api_arguments.h"
#include "panels/prompts.h"
#include "platform/ipc/device_api.h"
#include "profile/profile_records.h"

namespace halvorn {

class CMainWnd;
class COvantisMouseDevice;
class CHeadsetAudio;
class COvantisUSBDevice;
namespace ui {
class CComboUI;
}

class DeviceApi final : public ipc::DeviceRequests {
public:
    explicit DeviceApi(CMainWnd& window);
    ~DeviceApi() override;
    DeviceApi(const DeviceApi&) = delete;
    DeviceApi& operator=(const DeviceApi&) = delete;

    std::vector<ipc::ApiObject> Objects() override;
    ipc::ApiReply Call(std::string_view object, std::string_view interface, std::string_view method,
                       const std::vector<ipc::ApiValue>& arguments) override;
    void SetChangeListener(std::function<void()> listener) override;

    // The object name of a page ("keyboard", "mouse", ...).
    static std::string ObjectName(const COvantisUSBDevice& page);

private:
    struct Served {
        COvantisUSBDevice* page;
        std::string name;
    };
    std::vector<Served> ServedPages() const;
    ipc::ApiObject Describe(COvantisUSBDevice& page, std::string name);

    ipc::ApiReply CallDevice(COvantisUSBDevice& page, std::string_view method,
                             const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallKeyboard(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallKeys(COvantisUSBDevice& page, std::string_view method,
                           const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallMacros(COvantisUSBDevice& page, std::string_view method,
                             const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallProfile(COvantisUSBDevice& page, std::string_view method,
                              const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallLighting(COvantisUSBDevice& page, std::string_view method,
                               const std::vector<ipc::ApiValue>& arguments);
    // device_api_mouse.cpp: the DPI stages, polling rate and recoil patterns.
    void DescribeMouse(COvantisMouseDevice& mouse, ipc::ApiProperties& properties);
    ipc::ApiReply CallMouse(COvantisUSBDevice& page, std::string_view method,
                            const std::vector<ipc::ApiValue>& arguments);
    ipc::ApiReply CallRecoil(COvantisMouseDevice& mouse, std::string_view method,
                             const std::vector<ipc::ApiValue>& arguments);
    // device_api_headset.cpp
    static ipc::ApiProperties DescribeHeadset(const CHeadsetAudio& audio);
    static ipc::ApiReply CallHeadset(CHeadsetAudio& audio, std::string_view method,
                                     const std::vector<ipc::ApiValue>& arguments);

    static constexpr std::string_view kProfileCombo = "device_profile_combo";
    static ui::CComboUI* ProfileCombo(COvantisUSBDevice& page);

    CMainWnd& window_;
};

}  // namespace halvorn
