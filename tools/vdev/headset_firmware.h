#pragma once

// The headset's firmware model: one HID interface (3) with one consumer
// collection that carries the 64-byte protocol (report ID 4), the light
// output reports (report ID 0xFF, 17 bytes) and, when the build has it, a
// consumer input report (ID 3) for its events. The protocol knows the
// configuration pair, memory reads and writes and the power block; the light
// reports are checked one by one, kept in the order received, and the valid
// ones build the frame the headset shows.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/vdev/firmware.h"
#include "tools/vdev/firmware_reply.h"
#include "tools/vdev/headset_reports.h"
#include "tools/vdev/power_state.h"

namespace halvorn::vdev {

inline constexpr uint16_t kHeadsetVendorId = 0x2B54;
inline constexpr uint16_t kHeadsetProductId = 0x1D07;

struct HeadsetOptions {
    uint16_t vendorId = kHeadsetVendorId;
    uint16_t productId = kHeadsetProductId;
    uint16_t version = 0x0100;
    int profileCount = 4;
    bool eventReport = true;  // the descriptor offers the consumer input report
    uint8_t batteryLevel = 100;
    uint8_t charge = PowerState::kPowered;
};

class HeadsetFirmware : public Firmware {
public:
    static constexpr int kInterface = 3;
    static constexpr uint16_t kSyncUsage = 0x401;
    // A block is written at 64p and read at 25p; both reach profile p.
    static constexpr std::size_t kProfileStride = 64;
    static constexpr std::size_t kReadStride = 25;
    static constexpr std::size_t kBlockSize = 21;
    // Output reports kept for the dump; older ones are dropped first.
    static constexpr std::size_t kReportLogSize = 4096;

    struct ReceivedReport {
        uint64_t sequence = 0;
        std::vector<uint8_t> bytes;
        std::string problem;  // empty for a report the chip took
    };

    explicit HeadsetFirmware(HeadsetOptions options = {});

    std::string Kind() const override { return "headset"; }
    hid::Attributes Attributes() const override;
    std::vector<InterfaceSpec> Interfaces() const override;
    int ProtocolInterface() const override { return kInterface; }
    void OnReport(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink) override;
    Json::Value DumpMemory() const override;
    void PowerUp() override;
    // The settings blocks live in RAM: they go back to the factory's.
    void LosePower() override;
    void FactoryReset(ReportSink& sink) override;
    // {"action": "sync"} (only with the event report), {"action": "profile",
    // "profile": P} (P becomes the active profile, reported to nobody),
    // {"action": "battery", "level": L}, {"action": "charging", "state": S}.
    bool Act(const Json::Value& action, ReportSink& sink, std::string& error) override;

    const std::vector<uint8_t>& SettingsMemory() const { return settings_; }
    const std::deque<ReceivedReport>& Reports() const { return reports_; }
    uint64_t ReportsReceived() const { return sequence_; }
    uint64_t ReportsRejected() const { return rejected_; }
    const HeadsetLightFrame& Frame() const { return frame_; }
    int ConfigDepth() const { return configOpen_; }
    // The block of profile p as the headset holds it (21 bytes).
    std::vector<uint8_t> Block(int profile) const;

private:
    FirmwareReply Handle(uint8_t command, uint8_t length, uint16_t offset,
                         std::span<const uint8_t> payload);
    void TakeLightReport(std::span<const uint8_t> report);

    HeadsetOptions options_;
    std::vector<uint8_t> settings_;
    PowerState power_;
    HeadsetLightFrame frame_{};
    std::deque<ReceivedReport> reports_;
    uint64_t sequence_ = 0;
    uint64_t rejected_ = 0;
    int configOpen_ = 0;
};

// The factory settings memory: one 64-byte block per profile; byte 0 of the
// first is the active profile, bytes 9..20 of each hold the headset's own
// values that the host must keep.
std::vector<uint8_t> HeadsetFactorySettings(int profileCount);

std::unique_ptr<Firmware> MakeHeadset(HeadsetOptions options = {});

}  // namespace halvorn::vdev
