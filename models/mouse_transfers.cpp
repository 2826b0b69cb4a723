// The mouse's transfers: reading the mouse at connection, the settings block
// of a profile, the key table, the macro and shoot blocks. Through the
// receiver each transfer first asks whether the mouse is in reach.

#include <limits>
#include <new>

#include "models/config_exchange.h"
#include "models/mouse_device.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "profile/macro_store.h"

namespace halvorn {

namespace {

// Shoot files are named ShootData_0.Shoot, ShootData_1.Shoot and so on, one per pattern.
constexpr const char* kShootFilePrefix = "ShootData_";
constexpr const char* kShootFileSuffix = ".Shoot";

// Returns an empty pattern when the file is not a JSON object or has no "Events" array. Otherwise
// each element becomes one event.
std::vector<MacroEvent> ReadShootPattern(const std::filesystem::path& path) {
    std::vector<MacroEvent> events;
    const Json::Value doc = ReadJsonValue(path);
    if (!doc.isObject()) return events;
    const Json::Value& list = doc["Events"];
    if (!list.isArray()) return events;
    for (const Json::Value& e : list) events.push_back(MacroEventFromJson(e));
    return events;
}

// The largest size_t, so BuildShootBlock is limited only by its own length rule.
constexpr std::size_t kNoMemoryBound = std::numeric_limits<std::size_t>::max();

// The profile's offset is kSettingsStride times the profile, cast to 16 bits.
uint16_t BlockOffset(int profile) {
    return static_cast<uint16_t>(mouse::kSettingsStride * static_cast<std::size_t>(profile));
}

}  // namespace

// The written part of a profile's block but byte 0, the active profile,
// which the mouse changes itself.
void COvantisMouseDevice::NoteHeldBlock(int profile, const mouse::SettingsBlock& block) {
    // Notes kSettingsWriteSize-1 bytes starting one past the profile's offset, matching the part
    // WriteSettings sends.
    NoteHeldSettings(static_cast<uint16_t>(BlockOffset(profile) + 1),
                     std::span(block).subspan(1, mouse::kSettingsWriteSize - 1));
}

int COvantisMouseDevice::Reach() {
    // kResultUnreachable whenever the receiver link query fails. Callers return that result
    // without going further.
    return commandProtocol_.QueryReceiverLink() ? kResultOk : kResultUnreachable;
}

bool COvantisMouseDevice::IsLinked() {
    // True only when the channel is open, in receiver mode and the link query succeeds.
    return commandProtocol_.IsOpen() && commandProtocol_.ReceiverMode() &&
           commandProtocol_.QueryReceiverLink();
}

void COvantisMouseDevice::Connect() {
    // Nothing is read, loaded or started when the channel is closed or the mouse is out of reach.
    if (!commandProtocol_.IsOpen() || Reach() != kResultOk) return;
    // A table from an earlier connection may not be this mouse's.
    deviceKeyTable_.clear();
    {
        ConfigExchange exchange(commandProtocol_);
        std::array<uint8_t, ReportProtocol::kInfoSize> info{};
        if (!exchange.Failed() && exchange.Note(commandProtocol_.ReadDeviceInfo(info)) == 1) {
            deviceInfo_ = info;
            // Byte 5 of the information is the key count, and the table takes 3 bytes per key: 8
            // keys gives a 24-byte data length and table.
            const int keys = info[5];
            // When the data length is refused, the table is not read and stays empty.
            if (commandProtocol_.SetDataLength(static_cast<uint16_t>(3 * keys)) == 1) {
                std::vector<uint8_t> table(3 * static_cast<std::size_t>(keys));
                if (exchange.Note(commandProtocol_.ReadKeyTable(table)) == kResultOk) {
                    deviceKeyTable_ = std::move(table);
                }
            } else {
                Trace("mouse key table of " + std::to_string(keys) + " keys refused");
            }
        }
    }
    // Positions are rebuilt even from an empty table, using the key count in the information held.
    buttonPositions_ = mouse::BuildButtonPositionMap(deviceKeyTable_, deviceInfo_[5]);
    ShowDpiRanges();
    LoadProfile();
    // Back without what it held when last seen (its power, a reset while
    // away): the page's settings go back.
    if (SettingsLost()) WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
    RefreshPage();
    StartLightThread();
}

void COvantisMouseDevice::ApplyAgainAfterWake() {
    // An unreachable mouse is left alone on wake: no rewrite and no effect restart.
    if (Reach() != kResultOk) return;
    if (SettingsLost()) WriteSettings(0, 0, 1, screenWidth_, screenHeight_);
    RestartEffect();
}

void COvantisMouseDevice::HandleSyncRequest() {
    ReadSettings();
    RefreshPage();
}

void COvantisMouseDevice::ReadSettings() {
    if (!commandProtocol_.IsOpen() || Reach() != kResultOk) return;
    uint8_t active = 0;
    // Byte 0 of memory names the active on-board profile, and that profile's block is read.
    if (commandProtocol_.ReadMemory(std::span(&active, 1), 0) != kResultOk) return;
    if (active >= mouse::kMaxProfiles) {
        Trace("mouse names no on-board profile: " + std::to_string(active));
        return;
    }
    mouse::SettingsBlock block{};
    // A failed read keeps what the object holds rather than taking zeros.
    if (commandProtocol_.ReadMemory(block, BlockOffset(active)) != kResultOk) return;
    const LightModeRecord before = LightRecord();
    const mouse::SettingsRead read =
        mouse::ParseSettingsBlock(block, active, before, effectList_, dpiStages_.size());
    lastReadSettings_ = read.block;
    activeProfile_.store(active);
    StoreLightRecord(read.light);
    // A different effect number resets the effect state.
    if (read.light.selectItem != before.selectItem) RestartEffect();
    // The current stage is taken only when the parser found one. Otherwise the earlier stage
    // stays.
    if (read.currentStage) {
        currentStage_.store(*read.currentStage);
        profile_.SetActiveDpiStage(*read.currentStage);
    }
    profile_.SetLightInfo(read.light);
    // heldLight_ records what the mouse holds, for TakeBackRefusedSettings.
    heldLight_ = read.light;
    // The block is noted as held before the profile is saved, so SettingsLost compares against the
    // read.
    NoteHeldBlock(active, block);
    SaveProfile();
}

int COvantisMouseDevice::WriteSettings(int profile, int activeValue, int flag, int width,
                                       int height) {
    (void)activeValue;
    if (profile < 0 || profile >= mouse::kMaxProfiles) return kResultBadArgument;
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    // The block is built from the profile, not from the page's controls.
    const std::vector<DpiStageRecord> stages = profile_.GetDpiStages();
    const std::vector<CorrectRecord> corrections = profile_.GetCorrectInfo();
    mouse::SettingsSource source;
    source.light = profile_.GetLightInfo();
    source.stages = stages;
    source.currentStage = profile_.GetActiveDpiStage();
    source.system = profile_.GetMouseSystemStages();
    source.corrections = corrections;
    source.flag = static_cast<uint8_t>(flag);
    // Width and height are clamped to 0..65535 to fit the 16-bit fields.
    source.screenWidth = static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF));
    source.screenHeight = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));

    // Reach is asked again before each command, so a mouse lost part-way stops the sequence with
    // kResultUnreachable.
    int result = Reach();
    if (result != kResultOk) return result;
    // Byte 0 of the first block is the mouse's active profile: it goes back
    // as the mouse holds it.
    uint8_t active = 0;
    result = commandProtocol_.ReadMemory(std::span(&active, 1), 0);
    if (result != kResultOk) return result;
    activeProfile_.store(active);
    source.activeProfile = active;
    const mouse::SettingsBlock block = mouse::BuildSettingsBlock(source, effectList_);

    if ((result = Reach()) != kResultOk) return result;
    // The memory is written only when BeginConfig succeeded. EndConfig is tried in either case.
    int written = commandProtocol_.BeginConfig();
    if (written == kResultOk) {
        if ((result = Reach()) != kResultOk) return result;
        written = commandProtocol_.WriteMemory(std::span(block).first(mouse::kSettingsWriteSize),
                                               BlockOffset(profile));
    }
    if ((result = Reach()) != kResultOk) return result;
    const int ended = commandProtocol_.EndConfig();
    // A write error takes precedence over EndConfig's result.
    result = written != kResultOk ? written : ended;
    // Only a fully successful write updates heldLight_ and the noted block.
    if (result == kResultOk) {
        heldLight_ = source.light;
        NoteHeldBlock(profile, block);
    }
    return result;
}

void COvantisMouseDevice::TakeBackRefusedSettings() {
    // The light the mouse last held goes back into the page, if there is one, and the mouse is
    // then read again.
    if (heldLight_) SetLightInfo(*heldLight_);
    ReadSettings();
    SaveProfile();
    RefreshPage();
}

std::vector<int> COvantisMouseDevice::CollectUsedMacros() {
    return keyboard::CollectUsedMacros(keyList_, mouse::AsKeyPositions(buttonPositions_),
                                       static_cast<int>(macroNames_.size()));
}

int COvantisMouseDevice::WriteKeyTableFor(int table, std::span<const KeyAssignRecord> keys) {
    // Only table 0 is accepted.
    if (table != 0) return kResultBadArgument;
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    // Without the key table read at connection there is no image to build, so nothing is sent.
    if (deviceKeyTable_.empty()) {
        Trace("mouse key table unknown: nothing written");
        return kResultNoReply;
    }
    if (int reach = Reach(); reach != kResultOk) return reach;
    const auto folder = DeviceDataFolder();
    // Without a device folder the macro count is 0.
    const int macros = folder.empty() ? 0 : MacroStore(folder).Count();
    const auto image = keyboard::BuildKeyTableImage(
        deviceKeyTable_, keys, mouse::AsKeyPositions(buttonPositions_), macros);
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed()) exchange.Note(commandProtocol_.WriteKeyTable(image, table));
    return exchange.Finish();
}

int COvantisMouseDevice::WriteMacros(std::span<const int> macros) {
    const auto folder = DeviceDataFolder();
    // Returns 0 without writing when there is no folder or no macro to write.
    if (folder.empty() || macros.empty()) return 0;
    // The information is refreshed when reachable. Its result is not checked before the macro
    // block is written.
    if (MacroDeviceReachable()) commandProtocol_.ReadDeviceInfo(deviceInfo_);
    return WriteMacroBlock(macros);
}

bool COvantisMouseDevice::MacroDeviceReachable() {
    return commandProtocol_.IsOpen() && Reach() == kResultOk;
}

int COvantisMouseDevice::WriteShootPatterns() {
    if (!commandProtocol_.IsOpen()) return kResultNoReply;
    int result = Reach();
    if (result != kResultOk) return result;
    // The information is read first and any failure returns its result.
    result = commandProtocol_.ReadDeviceInfo(deviceInfo_);
    if (result != kResultOk) return result;
    const auto folder = DeviceDataFolder();
    std::vector<std::vector<MacroEvent>> patterns(mouse::kShootPatternCount);
    // Without a device folder every pattern stays empty.
    for (std::size_t i = 0; i < patterns.size() && !folder.empty(); ++i) {
        patterns[i] =
            ReadShootPattern(folder / (kShootFilePrefix + std::to_string(i) + kShootFileSuffix));
    }
    // The information block tells the macro memory's size, not the recoil
    // memory's: only the block's own 16-bit length bounds it here, and a
    // mouse that cannot hold it refuses it.
    const std::vector<uint8_t> block = mouse::BuildShootBlock(patterns, kNoMemoryBound);
    // An empty block means the patterns do not fit the block's length. The length that was needed
    // is traced.
    if (block.empty()) {
        Trace("mouse shoot block of " + std::to_string(mouse::ShootBlockLength(patterns)) +
              " bytes is too long");
        return kResultBadArgument;
    }
    // Reach is asked again after building the block, just before the exchange.
    if ((result = Reach()) != kResultOk) return result;
    ConfigExchange exchange(commandProtocol_);
    if (!exchange.Failed()) exchange.Note(commandProtocol_.WriteShootData(block));
    return exchange.Finish();
}

}  // namespace halvorn
