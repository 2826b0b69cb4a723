// The headset's transfers: connection, the settings block and the power
// block.

#include "models/config_exchange.h"
#include "models/headset_device.h"
#include "platform/trace/trace.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

uint16_t BlockOffset(int profile) {
    return static_cast<uint16_t>(headset::kProfileStride * static_cast<std::size_t>(profile));
}

uint16_t ReadOffset(int profile) {
    return static_cast<uint16_t>(headset::kReadStride * static_cast<std::size_t>(profile));
}

}  // namespace

// Noted where it is read from, without byte 0, the active profile, which the
// headset changes itself.
void COvantisZO6533Device::NoteHeldBlock(int profile, std::span<const uint8_t> block) {
    NoteHeldSettings(static_cast<uint16_t>(ReadOffset(profile) + 1),
                     block.subspan(1, headset::kBlockSize - 1));
}

void COvantisZO6533Device::Connect() {
    if (!commandProtocol_.IsOpen()) return;
    // The sound device comes back with the headset: found again before the
    // profile's sound settings go to it.
    ConnectAudio();
    LoadProfile();
    // Back without what it held when last seen (its power, a reset while
    // away): the page's settings go back.
    if (SettingsLost()) WriteSettings(0, 0, 1, 0, 0);
    RefreshPage();
    BindListener();
    StartLightThread();
}

void COvantisZO6533Device::ApplyAgainAfterWake() {
    if (SettingsLost()) WriteSettings(0, 0, 1, 0, 0);
    // The sound device may have lost its settings with the headset.
    if (audio_) audio_->ApplyProfile();
    RestartEffect();
}

void COvantisZO6533Device::HandleSyncRequest() {
    if (ReadSettings() != kResultOk) return;
    if (auto* manager = GetManager(); manager != nullptr && ownerWindow_ != 0) {
        manager->Loop().Post(ownerWindow_, kSyncedMessage, HeldBlock()[0], 0);
    }
    RefreshPage();
}

void COvantisZO6533Device::ReadPowerStatus() { ReadAndShowPower(); }

std::optional<headset::SettingsBlock> COvantisZO6533Device::ReadDeviceBlock(int& result) {
    result = kResultNoReply;
    if (!commandProtocol_.IsOpen()) return std::nullopt;
    uint8_t active = 0;
    result = commandProtocol_.ReadMemory(std::span(&active, 1), 0);
    if (result != kResultOk) return std::nullopt;
    if (active >= headset::kMaxProfiles) {
        Trace("headset names no profile: " + std::to_string(active));
        result = kResultBadArgument;
        return std::nullopt;
    }
    std::array<uint8_t, headset::kBlockReadSize> read{};
    result = commandProtocol_.ReadMemory(read, ReadOffset(active));
    if (result != kResultOk) return std::nullopt;
    NoteHeldBlock(active, read);
    return headset::ParseSettingsBlock(read, active, effectList_, LightRecord().selectItem);
}

int COvantisZO6533Device::ReadSettings() {
    int result = kResultNoReply;
    const auto block = ReadDeviceBlock(result);
    if (!block) return result;
    {
        std::lock_guard lock(blockLock_);
        held_ = *block;
        settingsRead_ = true;
    }
    const LightModeRecord before = LightRecord();
    const LightModeRecord record = headset::LightRecordOf(*block, before);
    StoreLightRecord(record);
    profile_.SetLightInfo(record);
    if (record.selectItem != before.selectItem) RestartEffect();
    SaveProfile();
    return kResultOk;
}

int COvantisZO6533Device::WriteSettings(int profile, int activeValue, int flag, int width,
                                        int height) {
    (void)activeValue, (void)flag, (void)width, (void)height;
    if (profile < 0 || profile >= headset::kMaxProfiles) return kResultBadArgument;
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    bool known = false;
    {
        std::lock_guard lock(blockLock_);
        known = settingsRead_;
    }
    // Bytes 9..20 are the headset's own: a block never read would send
    // zeros in their place. The page's light record stays what it is.
    if (!known) {
        int result = kResultNoReply;
        const auto block = ReadDeviceBlock(result);
        if (!block) return result;
        std::lock_guard lock(blockLock_);
        held_ = *block;
        headset::TakeLightRecord(held_, LightRecord());
        settingsRead_ = true;
    }
    const headset::SettingsBlock block = headset::TransferBlock(HeldBlock(), effectList_);
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed())
        exchange.Note(commandProtocol_.WriteMemory(block, BlockOffset(profile)));
    const int result = exchange.Finish();
    if (result == kResultOk) NoteHeldBlock(profile, block);
    return result;
}

void COvantisZO6533Device::TakeBackRefusedSettings() {
    if (ReadSettings() == kResultOk) RefreshPage();
}

}  // namespace halvorn
