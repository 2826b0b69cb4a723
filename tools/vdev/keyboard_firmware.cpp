/*
 * Models a keyboard's firmware for the virtual bus. The constructor clamps the options and builds
 * factory memory from them: the information block, settings, key table, key aux table and light
 * frame memory. OnReport keeps LED bytes from the boot interface, and Handle answers each protocol
 * command by reading, writing or setting a flag. The user-side calls (Act, SwitchProfile,
 * RequestSync, PressKey, ReleaseKey) change state and send consumer reports through the sink.
 * PowerUp clears transient state, LosePower also restores the settings, and FactoryReset rebuilds
 * the whole object but keeps the power state.
 */
#include "tools/vdev/keyboard_firmware.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/hid/hex_text.h"
#include "tools/vdev/keyboard_descriptors.h"
#include "tools/vdev/keyboard_layout.h"
#include "tools/vdev/keyboard_memory.h"
#include "tools/vdev/protocol_frame.h"

namespace halvorn::vdev {

namespace {

// Values of the request frame's command byte; Handle answers any other value with RejectedReply.
enum Command : uint8_t {
    kBeginConfig = 0x01,
    kEndConfig = 0x02,
    kReadInfo = 0x03,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kReadKeyTable = 0x07,
    kWriteKeyTable = 0x09,
    kWriteMask = 0x0B,
    kStreamLight = 0x12,
    kWriteMacro = 0x15,
    kWriteShoot = 0x17,
    kReadPower = 0x1A,
    kReadKeyAux = 0x1B,
    kTakeLight = 0x1C,
    kReceiverLink = 0xAA,
};

// Macro memory is macroUnits times this, so the default 32 units give 4096 bytes.
constexpr std::size_t kMacroUnitBytes = 128;
constexpr std::size_t kMacroHeaderSize = 16;
// A key table write is accepted against at least this many bytes, even when the table itself is
// shorter.
constexpr std::size_t kKeyTablePage = 512;

// A count of zero or less means every matrix position; larger counts are capped at kMaxKeyCount.
int EffectiveKeyCount(int keyCount) {
    if (keyCount <= 0) return kMatrixPositions;
    return std::min(keyCount, kMaxKeyCount);
}

}  // namespace

KeyboardFirmware::KeyboardFirmware(KeyboardOptions options)
    : options_(options),
      macro_("macro", options.macroUnits * kMacroUnitBytes, kMacroHeaderSize, CheckMacroBlock),
      light_(0) {
    // Clamped before any table is built, so that the info block, key table (3 bytes an entry) and
    // aux table (1 byte an entry) all use the same n.
    options_.keyCount = EffectiveKeyCount(options_.keyCount);
    options_.profileCount = std::clamp(options_.profileCount, 1, kMaxProfiles);
    info_ = FactoryInfoBlock(options_, options_.keyCount, options_.profileCount);
    settings_ = FactorySettings(options_.profileCount, options_.effect);
    factoryKeyTable_ = vdev::FactoryKeyTable(options_.keyCount, options_.hasFnKey, options_.layout);
    keyTable_ = factoryKeyTable_;
    keyAux_ = FactoryKeyAuxTable(options_.keyCount, options_.hasFnKey, options_.layout);
    // One light byte per key table byte, so n entries give 3n bytes.
    light_ = LightFrameMemory(keyTable_.size());
    power_.level = options_.batteryLevel;
    power_.charge = options_.charge;
}

hid::Attributes KeyboardFirmware::Attributes() const {
    return {options_.vendorId, options_.productId, options_.version};
}

std::vector<InterfaceSpec> KeyboardFirmware::Interfaces() const {
    return {
        {0, {kKeyboardBootDescriptor.begin(), kKeyboardBootDescriptor.end()}},
        {kProtocolInterface,
         {kKeyboardCompositeDescriptor.begin(), kKeyboardCompositeDescriptor.end()}},
    };
}

void KeyboardFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                                ReportSink& sink) {
    if (interfaceNumber == 0) {
        // The boot keyboard's only output report: one byte of LED bits, no report ID.
        if (!report.empty()) leds_ = report.back();
        return;
    }
    // Reports on any other interface are dropped without a reply.
    if (interfaceNumber != kProtocolInterface) return;
    // AnswerRequest parses the frame, and the lambda passes the command, length, offset and
    // payload to Handle.
    AnswerRequest(kProtocolInterface, report, sink, [this](const RequestFrame& request) {
        return Handle(request.command, request.length, request.offset, request.Data());
    });
}

FirmwareReply KeyboardFirmware::Handle(uint8_t command, uint8_t length, uint16_t offset,
                                       std::span<const uint8_t> payload) {
    // Both helpers use the request's offset; a read returns `length` bytes and a write copies the
    // whole payload.
    auto read = [&](std::span<const uint8_t> memory) { return ReadFrom(memory, offset, length); };
    auto write = [&](std::span<uint8_t> memory) { return WriteInto(memory, offset, payload); };

    switch (command) {
        // configOpen_ counts nesting; an EndConfig with none open leaves it at 0 instead of going
        // negative.
        case kBeginConfig:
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
            return write(settings_);
        case kReadKeyTable:
            // The keyboard's own key order: the host finds its keys by these
            // codes, so what it wrote into the key table must not show here.
            return read(factoryKeyTable_);
        // With a 100-entry table (300 bytes) the page is max(512, 300) = 512; a 20-byte write at
        // offset 290 stores bytes 290..299 and drops the last 10.
        case kWriteKeyTable: {
            // The table is received into a 512-byte page (page 0; offsets of
            // page 1 and up are refused unless the table itself is that
            // long); bytes past the n entries are dropped.
            std::size_t page = std::max<std::size_t>(kKeyTablePage, keyTable_.size());
            if (!InMemory(offset, payload.size(), page)) return RejectedReply();
            for (std::size_t i = 0; i < payload.size() && offset + i < keyTable_.size(); ++i) {
                keyTable_[offset + i] = payload[i];
            }
            return {};
        }
        case kWriteMask:
            return write(keyMask_);
        // Streamed memories keep their own offsets and partial-frame state, so their replies come
        // from them.
        case kStreamLight:
            return light_.Write(offset, payload);
        case kWriteMacro:
            return macro_.Write(offset, payload);
        case kWriteShoot:
            return RejectedReply();  // a keyboard has no recoil memory
        case kReadPower:
            return read(power_.Block());
        case kReadKeyAux:
            return read(keyAux_);
        // Only PowerUp, LosePower and FactoryReset clear this flag again.
        case kTakeLight:
            hostLight_ = true;
            return {};
        case kReceiverLink:
            return {kStatusOk, {static_cast<uint8_t>(options_.receiverLinked ? 0xFF : 0x00)}};
        default:
            return RejectedReply();
    }
}

Json::Value KeyboardFirmware::DumpMemory() const {
    Json::Value memory(Json::objectValue);
    memory["info"] = hid::HexText(info_);
    // Settings byte 0 is the active profile; an empty settings memory dumps 0.
    memory["activeProfile"] = settings_.empty() ? 0 : settings_[0];
    memory["settings"] = hid::HexText(settings_);
    memory["keyTable"] = hid::HexText(keyTable_);
    // Compared with the factory copy, which protocol writes never touch, so this shows whether the
    // host changed the table.
    memory["keyTableChanged"] = keyTable_ != factoryKeyTable_;
    memory["keyAuxTable"] = hid::HexText(keyAux_);
    memory["keyMask"] = hid::HexText(keyMask_);
    macro_.Dump(memory);
    light_.Dump(memory);
    memory["power"] = power_.Dump();
    Json::Value& down = memory["keysDown"] = Json::Value(Json::arrayValue);
    for (int k = 0; k < kKeyIndexCount; ++k) {
        if (keysDown_[static_cast<std::size_t>(k)]) down.append(k);
    }
    memory["configDepth"] = configOpen_;
    memory["hostLightControl"] = hostLight_;
    memory["receiverLinked"] = options_.receiverLinked;
    memory["leds"] = leds_;
    return memory;
}

// Clears only transient state; settings, key tables, key mask and stored macros stay as they were.
void KeyboardFirmware::PowerUp() {
    keysDown_.reset();
    configOpen_ = 0;
    hostLight_ = false;
    leds_ = 0;
    light_.PowerUp();
    macro_.PowerUp();
}

void KeyboardFirmware::LosePower() {
    // PowerUp runs first, so a power loss also drops keys, open exchanges and half-streamed frames
    // before the settings go back to factory values.
    PowerUp();
    settings_ = FactorySettings(options_.profileCount, options_.effect);
}

void KeyboardFirmware::FactoryReset(ReportSink& sink) {
    // The build (identifiers, key count, memory sizes, receiver link) stays,
    // and a reset does not charge the battery.
    PowerState power = power_;
    *this = KeyboardFirmware(options_);
    power_ = power;
    // Sent on every reset, whatever the host did before.
    sink.Send(kProtocolInterface, ConsumerReport(kSyncUsage));
}

// A key exists when some position q inside the aux table maps to it in the layout's matrix and its
// aux byte is non-zero. This leaves out positions beyond n, and the Fn key on a board built
// without one.
bool KeyboardFirmware::HasKey(int keyIndex) const {
    if (keyIndex < 0 || keyIndex >= kKeyIndexCount) return false;
    const auto& matrix = FactoryMatrix(options_.layout);
    for (std::size_t q = 0; q < keyAux_.size() && q < matrix.size(); ++q) {
        if (keyAux_[q] != 0 && matrix[q] == keyIndex) return true;
    }
    return false;
}

bool KeyboardFirmware::IsKeyDown(int keyIndex) const {
    return keyIndex >= 0 && keyIndex < kKeyIndexCount &&
           keysDown_[static_cast<std::size_t>(keyIndex)];
}

bool KeyboardFirmware::SwitchProfile(int profile, ReportSink& sink, std::string& error,
                                     uint8_t page) {
    // The page is checked before the profile, and nothing is written or sent on either failure.
    if (page != kProfileUsagePage && page != kProfileUsagePageAlt) {
        error = "a profile switch is reported with usage page 0x10 or 0x11";
        return false;
    }
    if (profile < 0 || profile >= options_.profileCount) {
        error = "profile " + std::to_string(profile) + " out of range 0.." +
                std::to_string(options_.profileCount - 1);
        return false;
    }
    settings_[0] = static_cast<uint8_t>(profile);
    // For example, page 0x10 and profile 2 report usage 0x1002.
    sink.Send(kProtocolInterface, ConsumerReport(static_cast<uint16_t>(page << 8 | profile)));
    return true;
}

bool KeyboardFirmware::RequestSync(uint16_t usage, ReportSink& sink, std::string& error) {
    if (usage != kSyncUsage && usage != kSyncReloadUsage) {
        error = "a sync request is 0x401 or 0x402";
        return false;
    }
    sink.Send(kProtocolInterface, ConsumerReport(usage));
    return true;
}

bool KeyboardFirmware::CheckKey(int keyIndex, std::string& error) const {
    if (HasKey(keyIndex)) return true;
    error = "this keyboard has no key " + std::to_string(keyIndex);
    return false;
}

// Key 64 reports 0x540 when pressed; pressing it again while down is refused.
bool KeyboardFirmware::PressKey(int keyIndex, ReportSink& sink, std::string& error) {
    if (!CheckKey(keyIndex, error)) return false;
    if (IsKeyDown(keyIndex)) {
        error = "key " + std::to_string(keyIndex) + " is already down";
        return false;
    }
    keysDown_.set(static_cast<std::size_t>(keyIndex));
    sink.Send(kProtocolInterface, ConsumerReport(static_cast<uint16_t>(kKeyPressUsage + keyIndex)));
    return true;
}

// The matching release usage: key 64 reports 0x640.
bool KeyboardFirmware::ReleaseKey(int keyIndex, ReportSink& sink, std::string& error) {
    if (!CheckKey(keyIndex, error)) return false;
    if (!IsKeyDown(keyIndex)) {
        error = "key " + std::to_string(keyIndex) + " is not down";
        return false;
    }
    keysDown_.reset(static_cast<std::size_t>(keyIndex));
    sink.Send(kProtocolInterface,
              ConsumerReport(static_cast<uint16_t>(kKeyReleaseUsage + keyIndex)));
    return true;
}

bool KeyboardFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    if (!action.isObject() || !action["action"].isString()) {
        error = "an action needs an \"action\" name";
        return false;
    }
    // An integer argument; `fallback` when it is absent and optional.
    auto integer = [&](const char* key, std::optional<int> fallback) -> std::optional<int> {
        const Json::Value& value = action[key];
        if (value.isNull() && fallback) return fallback;
        if (value.isInt()) return value.asInt();
        error = std::string("the action needs an integer \"") + key + "\"";
        return std::nullopt;
    };
    bool handled = false;
    // Battery and charging actions go to power_ first; when it returns true, its `handled` flag is
    // the result.
    if (power_.Act(action, handled, error)) return handled;
    const std::string name = action["action"].asString();
    if (name == "profile") {
        auto profile = integer("profile", std::nullopt);
        if (!profile) return false;
        auto page = integer("page", kProfileUsagePage);
        if (!page) return false;
        // Out of a byte's range: 0, which SwitchProfile refuses as any other wrong page.
        auto pageByte = static_cast<uint8_t>(*page >= 0 && *page <= 0xFF ? *page : 0);
        return SwitchProfile(*profile, sink, error, pageByte);
    }
    if (name == "sync") {
        auto usage = integer("usage", kSyncUsage);
        if (!usage) return false;
        // Out of 16-bit range: 0, which RequestSync refuses as any other wrong usage.
        auto usage16 = static_cast<uint16_t>(*usage >= 0 && *usage <= 0xFFFF ? *usage : 0);
        return RequestSync(usage16, sink, error);
    }
    if (name == "key") {
        auto key = integer("key", std::nullopt);
        if (!key) return false;
        // A missing or non-string event becomes empty and falls through to the event error.
        const std::string event = action["event"].isString() ? action["event"].asString() : "";
        if (event == "press") return PressKey(*key, sink, error);
        if (event == "release") return ReleaseKey(*key, sink, error);
        if (event == "tap") {
            // Both reports or neither: a tap needs the key up to start with.
            if (!CheckKey(*key, error)) return false;
            if (IsKeyDown(*key)) {
                error = "key " + std::to_string(*key) + " is already down";
                return false;
            }
            // After the checks above neither call can fail, so both reports go out.
            return PressKey(*key, sink, error) && ReleaseKey(*key, sink, error);
        }
        error = "a key event is press, release or tap";
        return false;
    }
    // The action name is known here to be a string, but no branch above matched it.
    error = "a keyboard has no action " + name;
    return false;
}

std::unique_ptr<Firmware> MakeKeyboard(KeyboardOptions options) {
    return std::make_unique<KeyboardFirmware>(options);
}

}  // namespace halvorn::vdev
