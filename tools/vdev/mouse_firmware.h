#pragma once

// The mouse's firmware model: a boot mouse on interface 0 and, on interface
// 1, the same four top-level collections as the keyboard (the third the
// consumer control carrying its input reports, the fourth the vendor
// protocol collection).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/vdev/firmware.h"
#include "tools/vdev/firmware_reply.h"
#include "tools/vdev/power_state.h"
#include "tools/vdev/stream_memory.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::vdev {

struct MouseOptions {
    uint16_t vendorId = kEmulatorVendorId;
    uint16_t productId = kMouseProductId;
    uint16_t version = 0x0102;
    int keyCount = 11;        // n of the information block
    uint8_t macroUnits = 16;  // information byte 6: macro memory in units of 128 bytes
    int profileCount = 4;     // on-board profiles of 128 bytes each
    uint16_t sensorId = 0x3395;
    uint8_t dpiStep = 50;         // DPI per stage value
    uint16_t highestStage = 520;  // 26000 DPI
    uint16_t lowestDpi = 50;
    // Bytes of recoil memory: four guns of 30 bullets take 2920.
    std::size_t shootCapacity = 4096;
    uint8_t batteryLevel = 80;
    uint8_t charge = PowerState::kCharging;  // on its cable it charges
};

class MouseFirmware : public Firmware {
public:
    static constexpr int kProtocolInterface = 1;
    static constexpr uint16_t kSyncUsage = 0x401;   // re-read the settings
    static constexpr uint16_t kClickUsage = 0x403;  // a click, for the reactive effect
    static constexpr uint8_t kProfilePage = 0x10;   // high byte; low 4 bits the profile
    static constexpr uint8_t kStagePage = 0x11;     // ... and bits 4-7 the DPI stage
    static constexpr int kMaxProfiles = 16;         // the switch report carries 4 bits

    explicit MouseFirmware(MouseOptions options = {});

    std::string Kind() const override { return "mouse"; }
    hid::Attributes Attributes() const override;
    std::vector<InterfaceSpec> Interfaces() const override;
    int ProtocolInterface() const override { return kProtocolInterface; }
    void OnReport(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink) override;
    Json::Value DumpMemory() const override;
    void PowerUp() override;
    // The settings blocks live in RAM: they go back to the factory's. The key
    // table, macros and recoil patterns are in flash and stay.
    void LosePower() override;
    // Factory memory for the same build; while plugged the mouse then asks
    // the host to re-read its settings (0x401).
    void FactoryReset(ReportSink& sink) override;
    // {"action": "profile", "profile": P, "page"?: 0x10 | 0x11},
    // {"action": "dpi", "stage": S}, {"action": "sync"}, {"action": "click"},
    // {"action": "battery", "level": L}, {"action": "charging", "state": S}.
    bool Act(const Json::Value& action, ReportSink& sink, std::string& error) override;

    // The profile button: profile P becomes the active on-board profile and
    // is reported as 0x1000 | P, or with page 0x11 as 0x1100 | stage << 4 | P
    // (the profile's current DPI stage).
    bool SwitchProfile(int profile, uint8_t page, ReportSink& sink, std::string& error);
    // The DPI button: stage S (an enabled one) becomes the active profile's
    // current stage, reported as 0x1100 | S << 4 | profile.
    bool SwitchStage(int stage, ReportSink& sink, std::string& error);

    const std::array<uint8_t, 34>& InfoBlock() const { return info_; }
    const std::vector<uint8_t>& SettingsMemory() const { return settings_; }
    const std::vector<uint8_t>& KeyTable() const { return keyTable_; }
    const std::vector<uint8_t>& FactoryKeyTable() const { return factoryKeyTable_; }
    const BlockMemory& Macros() const { return macro_; }
    const BlockMemory& Shoot() const { return shoot_; }
    const LightFrameMemory& Light() const { return light_; }
    const PowerState& Power() const { return power_; }
    uint8_t ActiveProfile() const { return settings_[0]; }
    uint8_t CurrentStage(int profile) const;
    int ConfigDepth() const { return configOpen_; }

private:
    FirmwareReply Handle(uint8_t command, uint8_t length, uint16_t offset,
                         std::span<const uint8_t> payload);

    MouseOptions options_;
    std::array<uint8_t, 34> info_{};
    std::vector<uint8_t> settings_;
    std::vector<uint8_t> factoryKeyTable_;
    std::vector<uint8_t> keyTable_;
    BlockMemory macro_;
    BlockMemory shoot_;
    LightFrameMemory light_;
    PowerState power_;
    int configOpen_ = 0;
    bool hostLight_ = false;
};

std::unique_ptr<Firmware> MakeMouse(MouseOptions options = {});

}  // namespace halvorn::vdev
