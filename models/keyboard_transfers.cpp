// The keyboard's transfers: reading the device at connection, the settings
// block, the key table with its macro slots, the macro block and the power
// block, and the sequence that applies a profile to the keyboard.

#include <new>

#include "models/config_exchange.h"
#include "models/keyboard_device.h"
#include "platform/trace/trace.h"
#include "profile/macro_store.h"
#include "profile/profile_list.h"

namespace halvorn {

namespace {

constexpr int kMaxProfiles = 16;  // the profile-switch event carries 4 bits
constexpr int kCustomKeysEffect = 21;
constexpr uint32_t kSyncReloadEvent = 0x402;  // the keyboard asks for the profile too

// What the keyboard tells at connection.
struct DeviceState {
    std::array<uint8_t, ReportProtocol::kInfoSize> info{};
    bool infoRead = false;
    std::vector<uint8_t> keyTable;  // empty when it could not be read
    std::vector<uint8_t> auxTable;
};

DeviceState ReadDeviceState(ReportProtocol& protocol) {
    DeviceState state;
    ConfigExchange exchange(protocol);
    if (exchange.Failed()) return state;
    if (exchange.Note(protocol.ReadDeviceInfo(state.info)) != kResultOk) return state;
    state.infoRead = true;
    const int keys = state.info[5];
    if (protocol.SetDataLength(static_cast<uint16_t>(3 * keys)) != 1) {
        Trace("keyboard key table of " + std::to_string(keys) + " keys exceeds 512 bytes");
        return state;
    }
    std::vector<uint8_t> table(3 * static_cast<std::size_t>(keys));
    if (exchange.Note(protocol.ReadKeyTable(table)) != kResultOk) return state;
    std::vector<uint8_t> aux(static_cast<std::size_t>(keys));
    if (exchange.Note(protocol.ReadKeyAuxTable(aux)) == kResultOk) state.auxTable = std::move(aux);
    state.keyTable = std::move(table);
    return state;
}

}  // namespace

void COvantisKeyboardDevice::Connect() {
    if (!commandProtocol_.IsOpen()) return;
    DeviceState state = ReadDeviceState(commandProtocol_);
    if (state.infoRead) deviceInfo_ = state.info;
    deviceKeyTable_ = std::move(state.keyTable);
    keyAuxTable_ = std::move(state.auxTable);
    keyPositions_.fill(keyboard::kNoPosition);
    lightPositions_.fill(keyboard::kNoPosition);
    // Without the keyboard's own table no key has a position (not even Fn).
    if (!deviceKeyTable_.empty()) {
        keyPositions_ = keyboard::BuildKeyPositionMap(deviceKeyTable_);
        for (std::size_t i = 0; i < keyPositions_.size(); ++i) {
            if (keyPositions_[i] != keyboard::kNoPosition) lightPositions_[i] = keyPositions_[i];
        }
    }
    ShowBoardLayout();
    LoadProfile();
    // Back without what it held when last seen: the page's settings go back
    // rather than the keyboard's factory ones into the profile.
    if (SettingsLost()) {
        WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
    } else {
        ReadSettings();
    }
    RefreshPage();
    StartLightThread();
}

void COvantisKeyboardDevice::ApplyAgainAfterWake() {
    if (SettingsLost()) WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
    // The keyboard shows the streamed effect from its first frame again.
    RestartEffect();
}

void COvantisKeyboardDevice::HandleSyncRequest() {
    if (lastEvent_.load() == kSyncReloadEvent) {
        // The profile panel's selection may have moved: take it again.
        const auto folder = DeviceDataFolder();
        if (!folder.empty()) {
            ProfileList list(folder, DefaultProfilePath(), device_kind::kKeyboard);
            list.Init();
            if (!list.CurrentUuid().empty()) profileUuid_ = list.CurrentUuid();
        }
        LoadProfile();
    }
    ReadSettings();
    RefreshPage();
}

void COvantisKeyboardDevice::ReadSettings() {
    if (!commandProtocol_.IsOpen()) return;
    uint8_t active = 0;
    if (commandProtocol_.ReadMemory(std::span(&active, 1), 0) != kResultOk) return;
    keyboard::SettingsTransfer transfer{};
    const auto base = static_cast<uint16_t>(keyboard::kProfileBlockSize * active);
    // A failed read keeps what the object holds rather than taking zeros.
    if (commandProtocol_.ReadMemory(transfer, base) != kResultOk) return;

    const LightModeRecord before = LightRecord();
    const keyboard::SettingsRead read =
        keyboard::ParseSettingsTransfer(transfer, active, before, system_, effectList_);
    lastReadSettings_ = read.block;
    activeProfile_.store(active);
    StoreLightRecord(read.light);
    system_ = read.system;
    if (read.light.selectItem != before.selectItem || EffectCode() == kCustomKeysEffect) {
        RestartEffect();
    }
    profile_.SetSystemStages(system_);
    profile_.SetLightInfo(read.light);
    held_ = HeldSettings{read.light, system_};
    // Byte 0 is the active profile, which the keyboard may change itself.
    NoteHeldSettings(static_cast<uint16_t>(base + 1), std::span(transfer).subspan(1));
    SaveProfile();
}

int COvantisKeyboardDevice::WriteSettings(int profile, int activeValue, int flag, int width,
                                          int height) {
    (void)flag, (void)width, (void)height;
    if (profile < 0 || profile >= kMaxProfiles) return kResultBadArgument;
    const auto transfer =
        keyboard::BuildSettingsTransfer(profile_.GetLightInfo(), profile_.GetSystemStages(),
                                        effectList_, static_cast<uint8_t>(activeValue));
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed()) {
        exchange.Note(commandProtocol_.WriteMemory(
            transfer, static_cast<uint16_t>(keyboard::kProfileBlockSize * profile)));
    }
    const int result = exchange.Finish();
    if (result == kResultOk) {
        held_ = HeldSettings{profile_.GetLightInfo(), profile_.GetSystemStages()};
        NoteHeldSettings(static_cast<uint16_t>(keyboard::kProfileBlockSize * profile + 1),
                         std::span(transfer).subspan(1));
    }
    return result;
}

void COvantisKeyboardDevice::TakeBackRefusedSettings() {
    if (held_) {
        const HeldSettings held = *held_;
        // The custom key group is the profile's too; the effect shows its keys.
        const bool groupChanged = held.light.customGroup != LightRecord().customGroup;
        profile_.SetCustomLightGroupIndex(held.light.customGroup);
        SetLightInfo(held.light);
        SetSystemSettings(held.system);
        if (groupChanged && EffectCode() == kCustomKeysEffect) RestartEffect();
    }
    // The keyboard's own word, when it answers (the polling rate is never read back).
    ReadSettings();
    SaveProfile();
    RefreshPage();
}

std::vector<int> COvantisKeyboardDevice::CollectUsedMacros() {
    return keyboard::CollectUsedMacros(keyList_, keyPositions_, MacroCount());
}

int COvantisKeyboardDevice::WriteKeyTableFor(int table, std::span<const KeyAssignRecord> keys) {
    // Refused before anything is sent, so no exchange is left open.
    if (table != 0) return kResultBadArgument;
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    if (deviceKeyTable_.empty()) {
        Trace("keyboard key table unknown: nothing written");
        return kResultNoReply;
    }
    commandProtocol_.ReadDeviceInfo(deviceInfo_);
    const auto image =
        keyboard::BuildKeyTableImage(deviceKeyTable_, keys, keyPositions_, MacroCount());
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed()) exchange.Note(commandProtocol_.WriteKeyTable(image, table));
    return exchange.Finish();
}

int COvantisKeyboardDevice::WriteMacros(std::span<const int> macros) {
    if (commandProtocol_.IsOpen()) commandProtocol_.ReadDeviceInfo(deviceInfo_);
    return WriteMacroBlock(macros);
}

void COvantisKeyboardDevice::ReadPowerStatus() { ReadAndShowPower(); }

bool COvantisKeyboardDevice::IsLinked() {
    return commandProtocol_.IsOpen() && commandProtocol_.ReceiverMode() &&
           commandProtocol_.QueryReceiverLink();
}

}  // namespace halvorn
