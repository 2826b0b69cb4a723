#pragma once

// The mouse pad's firmware model: on interface 1 the same four top-level
// collections as the keyboard (the third the consumer control carrying its
// input reports, the fourth the vendor protocol collection). It has 15
// lights, a settings block per profile, and a phone charger whose power
// block names the phone lying on it (byte 5).
//
// The pad addresses its settings blocks with two strides: a read at offset
// 25p and a write at offset 64p both reach profile p's block. Byte 0 of
// profile 0's block is the active profile.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/vdev/firmware.h"
#include "tools/vdev/firmware_reply.h"
#include "tools/vdev/power_state.h"
#include "tools/vdev/stream_memory.h"
#include "tools/vdev/vdev_identifiers.h"

namespace halvorn::vdev {

struct MousePadOptions {
    uint16_t vendorId = kEmulatorVendorId;
    uint16_t productId = kMousePadProductId;
    uint16_t version = 0x0101;
    int profileCount = 4;
    uint8_t phone = 0;  // power block byte 5: 0 none, 1 iPhone, 2 Samsung, 3 other
};

class MousePadFirmware : public Firmware {
public:
    static constexpr int kProtocolInterface = 1;
    static constexpr uint16_t kSyncUsage = 0x401;
    static constexpr int kMaxProfiles = 16;
    static constexpr std::size_t kInfoSize = 34;
    static constexpr std::size_t kReadStride = 25;
    static constexpr std::size_t kWriteStride = 64;
    static constexpr std::size_t kBlockSize = 64;  // what one profile's block holds
    static constexpr std::size_t kLightCount = 15;
    static constexpr std::size_t kPhoneByte = 5;

    explicit MousePadFirmware(MousePadOptions options = {});

    std::string Kind() const override { return "mousepad"; }
    hid::Attributes Attributes() const override;
    std::vector<InterfaceSpec> Interfaces() const override;
    int ProtocolInterface() const override { return kProtocolInterface; }
    void OnReport(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink) override;
    Json::Value DumpMemory() const override;
    void PowerUp() override;
    // The settings blocks live in RAM: they go back to the factory's.
    void LosePower() override;
    void FactoryReset(ReportSink& sink) override;
    // {"action": "sync"} sends 0x401; {"action": "phone", "type": T} with T
    // 0 to 255 or one of "none", "iphone", "samsung", "other".
    bool Act(const Json::Value& action, ReportSink& sink, std::string& error) override;

    // The phone type of a name; none for an unknown name.
    static std::optional<uint8_t> PhoneNamed(const std::string& name);

    const std::array<uint8_t, kInfoSize>& InfoBlock() const { return info_; }
    // Profile p's block (kBlockSize bytes at kBlockSize * p).
    const std::vector<uint8_t>& SettingsMemory() const { return settings_; }
    std::vector<uint8_t> SettingsBlock(int profile) const;
    const LightFrameMemory& Light() const { return light_; }
    std::array<uint8_t, 6> PowerBlock() const;
    uint8_t ActiveProfile() const { return settings_[0]; }
    int ConfigDepth() const { return configOpen_; }
    // The offsets the host wrote and read settings at, in order.
    const std::vector<uint16_t>& SettingsWrites() const { return writes_; }
    const std::vector<uint16_t>& SettingsReads() const { return reads_; }

private:
    FirmwareReply Handle(uint8_t command, uint8_t length, uint16_t offset,
                         std::span<const uint8_t> payload);
    FirmwareReply ReadSettings(uint16_t offset, std::size_t length);
    FirmwareReply WriteSettings(uint16_t offset, std::span<const uint8_t> payload);

    MousePadOptions options_;
    std::array<uint8_t, kInfoSize> info_{};
    std::vector<uint8_t> settings_;
    LightFrameMemory light_;
    PowerState power_;
    uint8_t phone_ = 0;
    int configOpen_ = 0;
    std::vector<uint16_t> writes_;
    std::vector<uint16_t> reads_;
};

// The factory settings memory of `profileCount` blocks: profile 0 active,
// every block the wave effect in colour cycle at full brightness.
std::vector<uint8_t> MousePadFactorySettings(int profileCount);

std::unique_ptr<Firmware> MakeMousePad(MousePadOptions options = {});

}  // namespace halvorn::vdev
