/*
 * Puts a receiver in front of a wrapped device firmware. The receiver answers some protocol
 * requests itself: malformed frames, the link query and, while the device is out of reach, every
 * other request. It forwards the rest to the device. The device's reports go through a RadioSink
 * that discards them if the device was out of reach when the call began. Dump, power and reset
 * calls pass through to the device.
 */
#include "tools/vdev/receiver_firmware.h"

#include "tools/vdev/protocol_frame.h"

namespace halvorn::vdev {

namespace {

// The only command exempt from the 24-byte radio limit.
constexpr uint8_t kWriteShoot = 0x17;

// Passes the device's reports on while it is in reach, drops them otherwise.
class RadioSink : public ReportSink {
public:
    RadioSink(ReportSink& host, bool inReach) : host_(host), inReach_(inReach) {}
    // Reach is read when the sink is built, so a reach change during the call does not affect it.
    void Send(int interfaceNumber, std::vector<uint8_t> report) override {
        if (inReach_) host_.Send(interfaceNumber, std::move(report));
    }

private:
    ReportSink& host_;
    bool inReach_;
};

}  // namespace

ReceiverFirmware::ReceiverFirmware(std::string kind, hid::Attributes attributes,
                                   std::unique_ptr<Firmware> device, bool inReach)
    : kind_(std::move(kind)),
      attributes_(attributes),
      device_(std::move(device)),
      inReach_(inReach) {}

void ReceiverFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                                ReportSink& sink) {
    RadioSink radio(sink, inReach_);
    const int protocol = device_->ProtocolInterface();
    // Non-protocol interfaces skip every receiver check. A negative protocol number sends every
    // report through the frame parser.
    if (protocol >= 0 && interfaceNumber != protocol) {
        device_->OnReport(interfaceNumber, report, radio);
        return;
    }
    RequestFrame request = ParseRequest(report);
    // Not a protocol frame at all: the device gets it unchanged.
    if (request.error == FrameError::NotProtocol) {
        device_->OnReport(interfaceNumber, report, radio);
        return;
    }
    if (request.error != FrameError::None) {
        // Answered on the host sink, not the radio, so the host gets this reply even out of reach.
        sink.Send(interfaceNumber, BadFrameReply(request));
        return;
    }
    if (request.command == kLinkQuery) {
        // In reach the one-byte payload is 0xFF, out of reach 0x00.
        const uint8_t linked = inReach_ ? 0xFF : 0x00;
        sink.Send(interfaceNumber, BuildFrame(kLinkQuery, request.length, request.offset, kStatusOk,
                                              std::span<const uint8_t>(&linked, 1)));
        return;
    }
    if (!inReach_) {
        // Counted for the dump; the device never sees the request.
        ++unreachableAnswers_;
        sink.Send(interfaceNumber,
                  BuildFrame(kUnreachableCommand, request.length, request.offset, kStatusOk));
        return;
    }
    // A request with length 32 exceeds the 24-byte payload and is refused, unless its command is
    // 0x17.
    if (request.length > kRadioPayload && request.command != kWriteShoot) {
        // More than a radio packet carries: the receiver cannot pass it on.
        sink.Send(interfaceNumber, BadFrameReply(request));
        return;
    }
    device_->OnReport(interfaceNumber, report, radio);
}

Json::Value ReceiverFirmware::DumpMemory() const {
    Json::Value memory(Json::objectValue);
    memory["reach"] = inReach_ ? "in" : "out";
    memory["unreachableAnswers"] = unreachableAnswers_;
    memory["deviceKind"] = device_->Kind();
    memory["device"] = device_->DumpMemory();
    return memory;
}

void ReceiverFirmware::PowerUp() { device_->PowerUp(); }

void ReceiverFirmware::LosePower() { device_->LosePower(); }

void ReceiverFirmware::FactoryReset(ReportSink& sink) {
    RadioSink radio(sink, inReach_);
    // The device resets even out of reach; only the report it sends is dropped.
    device_->FactoryReset(radio);
}

bool ReceiverFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    // The receiver handles this itself, so reach can be changed while the device is out of reach.
    if (action.isObject() && action["action"] == "reach") {
        if (!action["in"].isBool()) {
            error = "reach is in or out";
            return false;
        }
        inReach_ = action["in"].asBool();
        return true;
    }
    // The device acts even when out of reach; only the reports it sends are dropped.
    RadioSink radio(sink, inReach_);
    return device_->Act(action, radio, error);
}

}  // namespace halvorn::vdev
