/*
 * Models the mouse on the emulated bus: a boot mouse on interface 0 and a vendor request handler
 * on interface 1, plus host-visible actions that send consumer-usage reports. Requests on
 * interface 1 go through AnswerRequest to Handle, which dispatches on the command byte. Its
 * targets are the info block, settings memory, key table, macro, shoot and light memories and the
 * power block. Settings byte 0 holds the active profile and is shared by requests, SwitchProfile,
 * SwitchStage and DumpMemory; the last two reduce it modulo the profile count, so any byte value
 * maps to an existing profile. PowerUp clears session state, LosePower also restores the factory
 * settings, and FactoryReset rebuilds everything except the battery state.
 */
#include "tools/vdev/mouse_firmware.h"

#include <algorithm>
#include <optional>

#include "platform/hid/hex_text.h"
#include "tools/vdev/keyboard_descriptors.h"
#include "tools/vdev/keyboard_memory.h"
#include "tools/vdev/mouse_memory.h"

namespace halvorn::vdev {

namespace {

// The command byte of a request frame; any other value gets RejectedReply.
enum Command : uint8_t {
    kBeginConfig = 0x01,
    kEndConfig = 0x02,
    kReadInfo = 0x03,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kReadKeyTable = 0x07,
    kWriteKeyTable = 0x09,
    kStreamLight = 0x12,
    kWriteMacro = 0x15,
    kWriteShoot = 0x17,
    kReadPower = 0x1A,
    kTakeLight = 0x1C,
    kReceiverLink = 0xAA,
};

// Macro memory is macroUnits blocks of 128 bytes. The light frame holds 3 colour bytes for each of
// 15 lights, 45 bytes in all.
constexpr std::size_t kMacroUnitBytes = 128;
constexpr std::size_t kMacroHeaderSize = 16;
constexpr std::size_t kShootHeaderSize = 24;
// The smallest range a key-table write is checked against, even when the table itself is shorter.
constexpr std::size_t kKeyTablePage = 512;
constexpr std::size_t kLightCount = 15;

// clang-format off
// Interface 0: a boot mouse, five buttons and X, Y and wheel, no report IDs.
constexpr uint8_t kBootMouseDescriptor[] = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
    0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01,
    0x95, 0x05, 0x75, 0x01, 0x81, 0x02,
    0x95, 0x01, 0x75, 0x03, 0x81, 0x01,
    0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F,
    0x75, 0x08, 0x95, 0x03, 0x81, 0x06,
    0xC0, 0xC0,
};
// clang-format on

}  // namespace

// macro_ is sized from the constructor's parameter, not from the clamped options_: 16 units give
// 2048 bytes.
MouseFirmware::MouseFirmware(MouseOptions options)
    : options_(options),
      macro_("macro", options.macroUnits * kMacroUnitBytes, kMacroHeaderSize, CheckMacroBlock),
      shoot_("shoot", options.shootCapacity, kShootHeaderSize, CheckShootBlock),
      light_(3 * kLightCount) {
    // The counts are clamped before the images below are built from options_. A profile count of
    // at least 1 keeps the modulo by profileCount in DumpMemory and SwitchStage defined.
    options_.keyCount = std::clamp(options_.keyCount, 0, 170);
    options_.profileCount = std::clamp(options_.profileCount, 1, kMaxProfiles);
    info_ = MouseInfoBlock(options_);
    settings_ = MouseFactorySettings(options_.profileCount);
    factoryKeyTable_ = MouseFactoryKeyTable(options_.keyCount);
    // The working table starts as a copy, so DumpMemory can report whether the host changed it.
    keyTable_ = factoryKeyTable_;
    power_.level = options_.batteryLevel;
    power_.charge = options_.charge;
}

hid::Attributes MouseFirmware::Attributes() const {
    return {options_.vendorId, options_.productId, options_.version};
}

std::vector<InterfaceSpec> MouseFirmware::Interfaces() const {
    return {
        {0, {std::begin(kBootMouseDescriptor), std::end(kBootMouseDescriptor)}},
        {kProtocolInterface,
         {kKeyboardCompositeDescriptor.begin(), kKeyboardCompositeDescriptor.end()}},
    };
}

void MouseFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                             ReportSink& sink) {
    // Reports on interface 0, the boot mouse, get no answer.
    if (interfaceNumber != kProtocolInterface) return;
    AnswerRequest(kProtocolInterface, report, sink, [this](const RequestFrame& request) {
        return Handle(request.command, request.length, request.offset, request.Data());
    });
}

FirmwareReply MouseFirmware::Handle(uint8_t command, uint8_t length, uint16_t offset,
                                    std::span<const uint8_t> payload) {
    // Reads share the request's offset and length; only the source memory differs.
    auto read = [&](std::span<const uint8_t> memory) { return ReadFrom(memory, offset, length); };
    switch (command) {
        case kBeginConfig:
            // Begin and end nest as a depth counter; an unmatched end leaves it at 0 instead of
            // going negative.
            ++configOpen_;
            return {};
        case kEndConfig:
            if (configOpen_ > 0) --configOpen_;
            return {};
        case kReadInfo:
            return read(info_);
        case kReadMemory:
            return read(settings_);
        case kWriteMemory:
            return WriteInto(settings_, offset, payload);
        // Writes go to keyTable_ only, so this read keeps returning the factory codes whatever the
        // host wrote.
        case kReadKeyTable:
            // The mouse's own order: the host finds its buttons by these codes.
            return read(factoryKeyTable_);
        case kWriteKeyTable: {
            // Writes are checked against a range of at least 512 bytes, but only bytes that fall
            // inside the table are stored. With 11 keys the table has 33 bytes, so an accepted
            // 6-byte write at offset 30 keeps 3 bytes and drops the rest without an error.
            std::size_t page = std::max<std::size_t>(kKeyTablePage, keyTable_.size());
            if (!InMemory(offset, payload.size(), page)) return RejectedReply();
            for (std::size_t i = 0; i < payload.size() && offset + i < keyTable_.size(); ++i) {
                keyTable_[offset + i] = payload[i];
            }
            return {};
        }
        case kStreamLight:
            return light_.Write(offset, payload);
        case kWriteMacro:
            return macro_.Write(offset, payload);
        case kWriteShoot:
            return shoot_.Write(offset, payload);
        case kReadPower:
            return read(power_.Block());
        case kTakeLight:
            // Host light control stays on until PowerUp clears it.
            hostLight_ = true;
            return {};
        case kReceiverLink:
            // On its cable the mouse itself answers: linked.
            return {kStatusOk, {0xFF}};
        default:
            return RejectedReply();
    }
}

uint8_t MouseFirmware::CurrentStage(int profile) const {
    return settings_[kMouseProfileStride * static_cast<std::size_t>(profile) +
                     mouse_block::kCurrentStage];
}

Json::Value MouseFirmware::DumpMemory() const {
    Json::Value memory(Json::objectValue);
    memory["info"] = hid::HexText(info_);
    memory["activeProfile"] = settings_[0];
    // The active byte is taken modulo the profile count: a value of 5 with 4 profiles reports
    // profile 1's stage.
    memory["currentStage"] = CurrentStage(settings_[0] % options_.profileCount);
    Json::Value& profiles = memory["profiles"] = Json::Value(Json::arrayValue);
    for (int p = 0; p < options_.profileCount; ++p) {
        profiles.append(hid::HexText(std::span<const uint8_t>(settings_).subspan(
            kMouseProfileStride * static_cast<std::size_t>(p), kMouseProfileStride)));
    }
    memory["keyTable"] = hid::HexText(keyTable_);
    // True once any host write has changed a byte of the working table.
    memory["keyTableChanged"] = keyTable_ != factoryKeyTable_;
    macro_.Dump(memory);
    shoot_.Dump(memory);
    light_.Dump(memory);
    memory["power"] = power_.Dump();
    memory["configDepth"] = configOpen_;
    memory["hostLightControl"] = hostLight_;
    return memory;
}

void MouseFirmware::PowerUp() {
    configOpen_ = 0;
    hostLight_ = false;
    light_.PowerUp();
    macro_.PowerUp();
    shoot_.PowerUp();
}

void MouseFirmware::LosePower() {
    // PowerUp runs first so the session state is cleared as on a normal power-up; only then do the
    // settings return to the factory image.
    PowerUp();
    settings_ = MouseFactorySettings(options_.profileCount);
}

void MouseFirmware::FactoryReset(ReportSink& sink) {
    // options_ is already clamped, so the rebuilt object has the same sizes. The saved power state
    // is put back after the assignment because the new object starts from the options' battery
    // values.
    PowerState power = power_;  // the battery does not charge by a reset
    *this = MouseFirmware(options_);
    power_ = power;
    sink.Send(kProtocolInterface, ConsumerUsageReport(kSyncUsage));
}

bool MouseFirmware::SwitchProfile(int profile, uint8_t page, ReportSink& sink, std::string& error) {
    if (page != kProfilePage && page != kStagePage) {
        error = "a profile switch is reported with usage page 0x10 or 0x11";
        return false;
    }
    if (profile < 0 || profile >= options_.profileCount) {
        error = "profile " + std::to_string(profile) + " out of range 0.." +
                std::to_string(options_.profileCount - 1);
        return false;
    }
    settings_[0] = static_cast<uint8_t>(profile);
    // The page goes in the high byte and the profile in the low nibble: profile 2 on page 0x10 is
    // 0x1002. With page 0x11 the current stage goes into bits 4-7, so factory stage 1 gives
    // 0x1112.
    uint16_t usage = static_cast<uint16_t>(page << 8 | profile);
    if (page == kStagePage)
        usage = static_cast<uint16_t>(usage | (CurrentStage(profile) & 0x0F) << 4);
    sink.Send(kProtocolInterface, ConsumerUsageReport(usage));
    return true;
}

bool MouseFirmware::SwitchStage(int stage, ReportSink& sink, std::string& error) {
    // Any active byte maps to an existing profile: 5 with 4 profiles picks profile 1.
    const int profile = settings_[0] % options_.profileCount;
    const std::size_t block = kMouseProfileStride * static_cast<std::size_t>(profile);
    // A stage is enabled when its first byte, at 14 + 9 * stage in the block, is nonzero. Factory
    // profile 2 enables three stages, so stage 3 is refused there.
    if (stage < 0 || stage >= kMouseStageCount ||
        settings_[block + mouse_block::kStages +
                  kMouseStageSize * static_cast<std::size_t>(stage)] == 0) {
        error = "stage " + std::to_string(stage) + " is not an enabled DPI stage of profile " +
                std::to_string(profile);
        return false;
    }
    settings_[block + mouse_block::kCurrentStage] = static_cast<uint8_t>(stage);
    sink.Send(kProtocolInterface,
              ConsumerUsageReport(static_cast<uint16_t>(kStagePage << 8 | stage << 4 | profile)));
    return true;
}

bool MouseFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    if (!action.isObject() || !action["action"].isString()) {
        error = "an action needs an \"action\" name";
        return false;
    }
    bool handled = false;
    // power_.Act looks at every action first; when it returns true, the handled flag it set is the
    // result.
    if (power_.Act(action, handled, error)) return handled;
    // Returns the fallback for a missing key, the value for an integer, and otherwise sets error
    // and returns nullopt. A fallback of nullopt makes the key required.
    auto integer = [&](const char* key, std::optional<int> fallback) -> std::optional<int> {
        const Json::Value& value = action[key];
        if (value.isNull() && fallback) return fallback;
        if (value.isInt()) return value.asInt();
        error = std::string("the action needs an integer \"") + key + "\"";
        return std::nullopt;
    };
    const std::string name = action["action"].asString();
    if (name == "profile") {
        auto profile = integer("profile", std::nullopt);
        // The page is read only when the profile parsed, so error names the first bad key.
        auto page = profile ? integer("page", kProfilePage) : std::nullopt;
        if (!page) return false;
        // A page outside 0..255 becomes 0, which SwitchProfile refuses as neither 0x10 nor 0x11.
        auto pageByte = static_cast<uint8_t>(*page >= 0 && *page <= 0xFF ? *page : 0);
        return SwitchProfile(*profile, pageByte, sink, error);
    }
    if (name == "dpi") {
        auto stage = integer("stage", std::nullopt);
        return stage && SwitchStage(*stage, sink, error);
    }
    if (name == "sync") {
        // The usage may be omitted; any value other than 0x401 is refused.
        auto usage = integer("usage", kSyncUsage);
        if (!usage) return false;
        if (*usage != kSyncUsage) {
            error = "a mouse asks for a re-read with 0x401 only";
            return false;
        }
        sink.Send(kProtocolInterface, ConsumerUsageReport(kSyncUsage));
        return true;
    }
    if (name == "click") {
        sink.Send(kProtocolInterface, ConsumerUsageReport(kClickUsage));
        return true;
    }
    error = "a mouse has no action " + name;
    return false;
}

std::unique_ptr<Firmware> MakeMouse(MouseOptions options) {
    return std::make_unique<MouseFirmware>(options);
}

}  // namespace halvorn::vdev
