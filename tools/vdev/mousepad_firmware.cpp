/*
 * Emulates a mouse pad's firmware. Requests on the protocol interface are parsed by AnswerRequest,
 * and Handle dispatches them to one of four places: the info block, the per-profile settings
 * memory, the streamed light frame or the power block. Settings reads and writes use different
 * strides to reach the same 64-byte profile blocks, and every requested offset is logged in order.
 * PowerUp, LosePower and FactoryReset each discard more state than the one before. Act sends the
 * re-read usage or lays a phone on the charger, which changes only byte 5 of the power block.
 */
#include "tools/vdev/mousepad_firmware.h"

#include <algorithm>

#include "platform/hid/hex_text.h"
#include "tools/vdev/keyboard_descriptors.h"

namespace halvorn::vdev {

namespace {

// Command bytes the pad answers; any other command reaches the default branch of Handle and is
// rejected.
enum Command : uint8_t {
    kBeginConfig = 0x01,
    kEndConfig = 0x02,
    kReadInfo = 0x03,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kStreamLight = 0x12,
    kReadPower = 0x1A,
};

// The value the constructor stores in info byte 2.
constexpr uint8_t kPadKind = 3;

struct PhoneName {
    const char* name;
    uint8_t type;
};
// Searched in order by PhoneNamed; names must match exactly, so "iPhone" or "Samsung" find
// nothing.
constexpr PhoneName kPhones[] = {{"none", 0}, {"iphone", 1}, {"samsung", 2}, {"other", 3}};

}  // namespace

// Builds profileCount zeroed 64-byte blocks and gives bytes 1 to 6 of each the same defaults. Byte
// 0 stays 0, which in profile 0's block makes profile 0 the active one; with 4 profiles the result
// is 256 bytes.
std::vector<uint8_t> MousePadFactorySettings(int profileCount) {
    std::vector<uint8_t> memory(
        MousePadFirmware::kBlockSize * static_cast<std::size_t>(profileCount), 0);
    for (int p = 0; p < profileCount; ++p) {
        uint8_t* block = memory.data() + MousePadFirmware::kBlockSize * static_cast<std::size_t>(p);
        block[1] = 0;     // wave
        block[2] = 4;     // full brightness
        block[3] = 2;     // 4 - speed level 2
        block[4] = 1;     // forward
        block[5] = 1;     // colour cycle
        block[6] = 0xFF;  // red
    }
    return memory;
}

MousePadFirmware::MousePadFirmware(MousePadOptions options)
    : options_(options), light_(3 * kLightCount) {
    // Clamped before anything is sized from it: 0 becomes 1 and 20 becomes 16, so settings_ holds
    // between 1 and 16 blocks.
    options_.profileCount = std::clamp(options_.profileCount, 1, kMaxProfiles);
    // The version is stored low byte first: 0x0102 gives info bytes 0x02 then 0x01. Byte 4 and
    // bytes 6 onward stay zero.
    info_[0] = static_cast<uint8_t>(options_.version & 0xFF);
    info_[1] = static_cast<uint8_t>(options_.version >> 8);
    info_[2] = kPadKind;
    info_[3] = static_cast<uint8_t>(options_.profileCount);
    info_[5] = static_cast<uint8_t>(kLightCount);
    settings_ = MousePadFactorySettings(options_.profileCount);
    // Level 0 and state powered replace PowerState's default level of 100; no action in this file
    // changes power_ afterwards.
    power_.level = 0;
    power_.charge = PowerState::kPowered;
    phone_ = options_.phone;
}

hid::Attributes MousePadFirmware::Attributes() const {
    return {options_.vendorId, options_.productId, options_.version};
}

std::vector<InterfaceSpec> MousePadFirmware::Interfaces() const {
    // A single interface, the protocol one, carrying the keyboard's composite descriptor.
    return {{kProtocolInterface,
             {kKeyboardCompositeDescriptor.begin(), kKeyboardCompositeDescriptor.end()}}};
}

void MousePadFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                                ReportSink& sink) {
    // Reports on any other interface get no answer from the pad.
    if (interfaceNumber != kProtocolInterface) return;
    // The lambda takes the parsed request and hands its command, length, offset and payload to
    // Handle.
    AnswerRequest(kProtocolInterface, report, sink, [this](const RequestFrame& request) {
        return Handle(request.command, request.length, request.offset, request.Data());
    });
}

FirmwareReply MousePadFirmware::ReadSettings(uint16_t offset, std::size_t length) {
    // Logged before the range check, so rejected reads appear in SettingsReads too.
    reads_.push_back(offset);
    // Reads step 25 bytes per profile. Offset 53 is profile 2, inner byte 3, and a 4-byte read
    // there passes because 3 + 4 <= 64, returning settings_ bytes 131 to 134. Inner is 0 to 24, so
    // a read cannot start past byte 24 of a block.
    const std::size_t profile = offset / kReadStride;
    const std::size_t inner = offset % kReadStride;
    // Refused when the profile does not exist or the read would run into the next profile's block.
    if (profile >= static_cast<std::size_t>(options_.profileCount) || inner + length > kBlockSize) {
        return RejectedReply();
    }
    return ReadFrom(settings_, static_cast<uint16_t>(kBlockSize * profile + inner), length);
}

FirmwareReply MousePadFirmware::WriteSettings(uint16_t offset, std::span<const uint8_t> payload) {
    writes_.push_back(offset);
    // Writes step 64, the block size itself: offset 130 is profile 2, byte 2, landing on
    // settings_[130]. With 4 profiles, offset 256 gives profile 4 and is refused.
    const std::size_t profile = offset / kWriteStride;
    const std::size_t inner = offset % kWriteStride;
    if (profile >= static_cast<std::size_t>(options_.profileCount) ||
        inner + payload.size() > kBlockSize) {
        return RejectedReply();
    }
    return WriteInto(settings_, static_cast<uint16_t>(kBlockSize * profile + inner), payload);
}

FirmwareReply MousePadFirmware::Handle(uint8_t command, uint8_t length, uint16_t offset,
                                       std::span<const uint8_t> payload) {
    // Begin and end only count a nesting depth; no other command looks at it.
    switch (command) {
        case kBeginConfig:
            ++configOpen_;
            return {};
        case kEndConfig:
            // The depth never goes below zero, so an unmatched end still succeeds and changes
            // nothing.
            if (configOpen_ > 0) --configOpen_;
            return {};
        case kReadInfo:
            return ReadFrom(info_, offset, length);
        case kReadMemory:
            return ReadSettings(offset, length);
        case kWriteMemory:
            return WriteSettings(offset, payload);
        case kStreamLight:
            return light_.Write(offset, payload);
        case kReadPower: {
            // Built on each request, so the phone byte shows the latest phone action.
            const auto block = PowerBlock();
            return ReadFrom(block, offset, length);
        }
        default:
            return RejectedReply();
    }
}

std::array<uint8_t, 6> MousePadFirmware::PowerBlock() const {
    // Overlays the phone type on byte 5, which PowerState's own block leaves 0.
    auto block = power_.Block();
    block[kPhoneByte] = phone_;
    return block;
}

std::vector<uint8_t> MousePadFirmware::SettingsBlock(int profile) const {
    // A profile outside the range gives an empty vector instead of reading past settings_.
    if (profile < 0 || profile >= options_.profileCount) return {};
    const auto at = settings_.begin() + static_cast<std::ptrdiff_t>(kBlockSize) * profile;
    return {at, at + static_cast<std::ptrdiff_t>(kBlockSize)};
}

std::optional<uint8_t> MousePadFirmware::PhoneNamed(const std::string& name) {
    for (const PhoneName& phone : kPhones) {
        if (name == phone.name) return phone.type;
    }
    return std::nullopt;
}

Json::Value MousePadFirmware::DumpMemory() const {
    Json::Value memory(Json::objectValue);
    memory["info"] = hid::HexText(info_);
    // Byte 0 of the whole memory is byte 0 of profile 0's block, the active profile.
    memory["activeProfile"] = settings_[0];
    Json::Value& profiles = memory["profiles"] = Json::Value(Json::arrayValue);
    for (int p = 0; p < options_.profileCount; ++p) profiles.append(hid::HexText(SettingsBlock(p)));
    memory["settings"] = hid::HexText(settings_);
    light_.Dump(memory);
    // power_.Dump writes a block without the phone; its "block" entry is replaced with the one the
    // host reads.
    Json::Value power = power_.Dump();
    power["block"] = hid::HexText(PowerBlock());
    power["phone"] = phone_;
    memory["power"] = power;
    memory["configDepth"] = configOpen_;
    return memory;
}

void MousePadFirmware::PowerUp() {
    // Closes any open configuration exchange and drops a half-streamed light frame; settings,
    // phone and the offset logs stay.
    configOpen_ = 0;
    light_.PowerUp();
}

void MousePadFirmware::LosePower() {
    // Does everything PowerUp does first, then returns the settings to factory values; info, phone
    // and the offset logs survive.
    PowerUp();
    settings_ = MousePadFactorySettings(options_.profileCount);
}

void MousePadFirmware::FactoryReset(ReportSink& sink) {
    const uint8_t phone = phone_;  // the phone stays where it lies
    *this = MousePadFirmware(options_);
    phone_ = phone;
    // The reset ends with the 0x401 consumer report on the protocol interface.
    sink.Send(kProtocolInterface, ConsumerUsageReport(kSyncUsage));
}

bool MousePadFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    if (!action.isObject() || !action["action"].isString()) {
        error = "an action needs an \"action\" name";
        return false;
    }
    const std::string name = action["action"].asString();
    if (name == "sync") {
        const Json::Value& usage = action["usage"];
        // A missing usage means 0x401; any other value, including 0x402, is refused.
        if (!usage.isNull() && (!usage.isInt() || usage.asInt() != kSyncUsage)) {
            error = "a mouse pad asks for a re-read with 0x401 only";
            return false;
        }
        sink.Send(kProtocolInterface, ConsumerUsageReport(kSyncUsage));
        return true;
    }
    if (name == "phone") {
        const Json::Value& type = action["type"];
        std::optional<uint8_t> phone;
        // An integer outside 0 to 255, or a value that is neither integer nor string, leaves phone
        // empty and reaches the error.
        if (type.isInt() && type.asInt() >= 0 && type.asInt() <= 0xFF) {
            phone = static_cast<uint8_t>(type.asInt());
        } else if (type.isString()) {
            phone = PhoneNamed(type.asString());
        }
        if (!phone) {
            error = "a phone type is none, iphone, samsung, other or a number from 0 to 255";
            return false;
        }
        // Only byte 5 of the power block changes; no report is sent.
        phone_ = *phone;
        return true;
    }
    error = "a mouse pad has no action " + name;
    return false;
}

std::unique_ptr<Firmware> MakeMousePad(MousePadOptions options) {
    return std::make_unique<MousePadFirmware>(options);
}

}  // namespace halvorn::vdev
