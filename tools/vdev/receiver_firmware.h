#pragma once

// A 2.4 GHz receiver with its wireless device: the receiver presents the
// device's interfaces under its own identifiers and passes each request on
// over the radio, which carries 24 payload bytes (the recoil block, command
// 0x17, goes in 56-byte packets). It answers the link query (0xAA) itself:
// byte 8 is 0xFF while the device is in reach, else 0. While the device is
// out of reach every other request is answered with command byte 0xAA
// (unreachable) and the device's input reports are lost; the receiver's own
// interfaces stay, so the host sees the receiver and no device behind it.

#include <memory>
#include <string>

#include "tools/vdev/firmware.h"

namespace halvorn::vdev {

class ReceiverFirmware : public Firmware {
public:
    static constexpr std::size_t kRadioPayload = 24;
    static constexpr uint8_t kLinkQuery = 0xAA;

    ReceiverFirmware(std::string kind, hid::Attributes attributes, std::unique_ptr<Firmware> device,
                     bool inReach = true);

    std::string Kind() const override { return kind_; }
    hid::Attributes Attributes() const override { return attributes_; }
    std::vector<InterfaceSpec> Interfaces() const override { return device_->Interfaces(); }
    int ProtocolInterface() const override { return device_->ProtocolInterface(); }
    void OnReport(int interfaceNumber, std::span<const uint8_t> report, ReportSink& sink) override;
    // {"reach": "in" | "out", "device": the device's memory, "deviceKind",
    //  "unreachableAnswers": requests answered "unreachable"}.
    Json::Value DumpMemory() const override;
    void PowerUp() override;
    void LosePower() override;
    void FactoryReset(ReportSink& sink) override;
    // {"action": "reach", "in": true | false}; any other action is the
    // device's, whose reports reach the host only while it is in reach.
    bool Act(const Json::Value& action, ReportSink& sink, std::string& error) override;

    bool InReach() const { return inReach_; }
    void SetInReach(bool inReach) { inReach_ = inReach; }
    const Firmware& Device() const { return *device_; }
    Firmware& Device() { return *device_; }

private:
    std::string kind_;
    hid::Attributes attributes_;
    std::unique_ptr<Firmware> device_;
    bool inReach_ = true;
    int unreachableAnswers_ = 0;
};

}  // namespace halvorn::vdev
