/*
 * Simulates the headset's firmware on the virtual bus. It builds the HID report descriptor and
 * splits incoming output reports: light reports (first byte 0xFF) go to the light checker, and
 * every other report goes to the request/reply protocol. It keeps the settings memory, the power
 * state, the light frame and a bounded log of the light reports it has received. Settings memory
 * is rebuilt from factory values at construction, on LosePower and on FactoryReset, while PowerUp
 * clears only the configuration depth and the frame. Handle serves the protocol commands against
 * settings_ or the power block, and DumpMemory exposes all of this state as JSON.
 */
#include "tools/vdev/headset_firmware.h"

#include <algorithm>

#include "platform/hid/hex_text.h"

namespace halvorn::vdev {

namespace {

// Command bytes Handle recognises; any other byte gets RejectedReply.
enum Command : uint8_t {
    kBeginConfig = 0x01,
    kEndConfig = 0x02,
    kReadMemory = 0x05,
    kWriteMemory = 0x06,
    kReadPower = 0x1A,
};

// clang-format off
// Consumer / Consumer Control: report 3 the event usage (input, optional),
// report 4 the 64-byte protocol (input and output), report 0xFF the light
// reports (16 bytes after the ID, output).
constexpr uint8_t kCollectionStart[] = {0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01};
// Interfaces inserts this fragment between the collection start and kProtocolAndLight only when
// options_.eventReport is set.
constexpr uint8_t kEventReport[] = {
    0x85, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x2F, 0x19, 0x00, 0x2A, 0xFF, 0x2F,
    0x75, 0x10, 0x95, 0x01, 0x81, 0x00,
};
// Interfaces appends this fragment last in every descriptor, after the optional event report.
constexpr uint8_t kProtocolAndLight[] = {
    0x06, 0x1C, 0xFF, 0x85, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,
    0x09, 0x01, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02,
    0x85, 0xFF, 0x95, 0x10, 0x09, 0x03, 0x91, 0x02,
    0xC0,
};
// The headset's own values after the first nine bytes of each block.
constexpr uint8_t kOwnValues[] = {0x5A, 0x01, 0x10, 0x20, 0x00, 0x64, 0x32, 0x07, 0x00, 0x01, 0xC8, 0x3C};
// clang-format on

}  // namespace

// Allocates profileCount 64-byte blocks of zeros and fills the first 21 bytes of each: 9 head
// bytes, then the 12 own values, leaving bytes 21..63 zero. For example, profileCount 4 gives 256
// bytes, with block p starting at 64p. Since head[0] is 0, byte 0 of block 0 selects profile 0 as
// active.
std::vector<uint8_t> HeadsetFactorySettings(int profileCount) {
    std::vector<uint8_t> memory(HeadsetFirmware::kProfileStride *
                                static_cast<std::size_t>(profileCount));
    for (int p = 0; p < profileCount; ++p) {
        auto block = memory.begin() + static_cast<std::ptrdiff_t>(HeadsetFirmware::kProfileStride *
                                                                  static_cast<std::size_t>(p));
        // Effect 1 (colour cycle), brightness 4, speed 2 (stored 4 - 2), red.
        const uint8_t head[] = {0, 1, 4, 2, 0, 0, 0xFF, 0x00, 0x00};
        // The head fills bytes 0..8 of the block.
        std::copy(std::begin(head), std::end(head), block);
        // The 12 own values fill bytes 9..20, so the filled part ends exactly at kBlockSize (21).
        std::copy(std::begin(kOwnValues), std::end(kOwnValues), block + 9);
    }
    return memory;
}

HeadsetFirmware::HeadsetFirmware(HeadsetOptions options) : options_(options) {
    // The clamp keeps settings_ to at most 256 bytes and keeps Block's clamp range non-empty; for
    // example, 0 becomes 1 and 7 becomes 4.
    options_.profileCount = std::clamp(options_.profileCount, 1, 4);
    settings_ = HeadsetFactorySettings(options_.profileCount);
    power_.level = options_.batteryLevel;
    power_.charge = options_.charge;
}

hid::Attributes HeadsetFirmware::Attributes() const {
    return {options_.vendorId, options_.productId, options_.version};
}

// Returns a single interface, kInterface, whose descriptor is the three fragments concatenated.
std::vector<InterfaceSpec> HeadsetFirmware::Interfaces() const {
    std::vector<uint8_t> descriptor(std::begin(kCollectionStart), std::end(kCollectionStart));
    if (options_.eventReport)
        descriptor.insert(descriptor.end(), std::begin(kEventReport), std::end(kEventReport));
    descriptor.insert(descriptor.end(), std::begin(kProtocolAndLight), std::end(kProtocolAndLight));
    return {{kInterface, std::move(descriptor)}};
}

// Reports for other interfaces and empty reports are ignored. A light report gets no reply; every
// other report is handed to AnswerRequest with Handle as the callback.
void HeadsetFirmware::OnReport(int interfaceNumber, std::span<const uint8_t> report,
                               ReportSink& sink) {
    if (interfaceNumber != kInterface || report.empty()) return;
    if (report[0] == kHeadsetLightReportId) {
        TakeLightReport(report);
        return;
    }
    AnswerRequest(kInterface, report, sink, [this](const RequestFrame& request) {
        return Handle(request.command, request.length, request.offset, request.Data());
    });
}

// Every light report is logged with the next sequence number, starting at 1, whether it is valid
// or not. An invalid one leaves the frame unchanged and only counts in rejected_. The log keeps
// the newest 4096 entries while sequence_ keeps counting, so sequence_ can exceed reports_.size().
void HeadsetFirmware::TakeLightReport(std::span<const uint8_t> report) {
    const HeadsetReportCheck check = CheckHeadsetLightReport(report);
    if (check.valid) {
        ApplyHeadsetLightReport(frame_, check.part, report);
    } else {
        ++rejected_;
    }
    reports_.push_back({++sequence_, {report.begin(), report.end()}, check.problem});
    if (reports_.size() > kReportLogSize) reports_.pop_front();
}

// configOpen_ counts nested begin/end pairs, and an unmatched end never takes it below zero.
// Memory reads use the 25-byte read stride, while writes use the raw offset into the 64-byte
// stride.
FirmwareReply HeadsetFirmware::Handle(uint8_t command, uint8_t length, uint16_t offset,
                                      std::span<const uint8_t> payload) {
    switch (command) {
        case kBeginConfig:
            ++configOpen_;
            return {};
        case kEndConfig:
            if (configOpen_ > 0) --configOpen_;
            return {};
        case kReadMemory: {
            // Example: offset 53 gives profile 2 and inner 3, which reads from settings address
            // 64*2+3 = 131.
            const std::size_t profile = offset / kReadStride;
            const std::size_t inner = offset % kReadStride;
            // A profile at or beyond profileCount is rejected before any byte is read.
            if (profile >= static_cast<std::size_t>(options_.profileCount)) return RejectedReply();
            return ReadFrom(settings_, static_cast<uint16_t>(kProfileStride * profile + inner),
                            length);
        }
        case kWriteMemory:
            // The offset goes unchanged to WriteInto, so a write to profile p's block starts at
            // 64p.
            return WriteInto(settings_, offset, payload);
        case kReadPower:
            // Power reads address power_.Block() directly with the request's offset and length.
            return ReadFrom(power_.Block(), offset, length);
        default:
            return RejectedReply();
    }
}

// The clamp turns an out-of-range profile into the first or last block; for example, Block(9) with
// four profiles returns profile 3's 21 bytes at 192..212.
std::vector<uint8_t> HeadsetFirmware::Block(int profile) const {
    const std::size_t at = kProfileStride * static_cast<std::size_t>(
                                                std::clamp(profile, 0, options_.profileCount - 1));
    return {settings_.begin() + static_cast<std::ptrdiff_t>(at),
            settings_.begin() + static_cast<std::ptrdiff_t>(at + kBlockSize)};
}

// Profiles are dumped through Block, so only the first 21 bytes of each 64-byte block appear.
// outputReportsReceived counts every light report, including ones already dropped from the log.
Json::Value HeadsetFirmware::DumpMemory() const {
    Json::Value memory(Json::objectValue);
    // Byte 0 of the first block holds the active profile, which Act's "profile" action sets.
    memory["activeProfile"] = settings_[0];
    Json::Value& profiles = memory["profiles"] = Json::Value(Json::arrayValue);
    for (int p = 0; p < options_.profileCount; ++p) profiles.append(hid::HexText(Block(p)));
    memory["power"] = power_.Dump();
    memory["configDepth"] = configOpen_;
    memory["eventReport"] = options_.eventReport;
    Json::Value& frame = memory["lightFrame"] = Json::Value(Json::arrayValue);
    for (const auto& controller : frame_) {
        Json::Value lights(Json::arrayValue);
        for (const auto& light : controller) lights.append(hid::HexText(light));
        frame.append(lights);
    }
    memory["outputReportsReceived"] = static_cast<Json::UInt64>(sequence_);
    memory["outputReportsRejected"] = static_cast<Json::UInt64>(rejected_);
    Json::Value& log = memory["outputReports"] = Json::Value(Json::arrayValue);
    for (const ReceivedReport& r : reports_) {
        Json::Value entry(Json::objectValue);
        entry["sequence"] = static_cast<Json::UInt64>(r.sequence);
        entry["bytes"] = hid::HexText(r.bytes);
        if (!r.problem.empty()) entry["problem"] = r.problem;
        log.append(entry);
    }
    return memory;
}

// Settings, power state, the report log and its counters survive a power-up; only the
// configuration depth and the shown frame are cleared.
void HeadsetFirmware::PowerUp() {
    configOpen_ = 0;
    frame_ = {};
}

// Goes through PowerUp first, then restores the factory settings; the log and its counters are
// kept.
void HeadsetFirmware::LosePower() {
    PowerUp();
    settings_ = HeadsetFactorySettings(options_.profileCount);
}

// Rebuilding the whole object from options_ clears settings, frame, log, counters and
// configuration depth. options_ is already clamped, so the profile count does not change. Only the
// power state saved before the rebuild is put back, and a sync usage is then sent when the event
// report exists.
void HeadsetFirmware::FactoryReset(ReportSink& sink) {
    PowerState power = power_;
    *this = HeadsetFirmware(options_);
    power_ = power;
    if (options_.eventReport) sink.Send(kInterface, ConsumerUsageReport(kSyncUsage));
}

// Power actions are tried first: when power_.Act returns true, the result it left in handled is
// returned. Otherwise "sync" and "profile" are tried, and any other name fails with error set.
bool HeadsetFirmware::Act(const Json::Value& action, ReportSink& sink, std::string& error) {
    if (!action.isObject() || !action["action"].isString()) {
        error = "an action needs an \"action\" name";
        return false;
    }
    bool handled = false;
    if (power_.Act(action, handled, error)) return handled;
    const std::string name = action["action"].asString();
    if (name == "sync") {
        if (!options_.eventReport) {
            error = "this headset has no event report to ask with";
            return false;
        }
        sink.Send(kInterface, ConsumerUsageReport(kSyncUsage));
        return true;
    }
    if (name == "profile") {
        const Json::Value& profile = action["profile"];
        // With four profiles, only integers 0..3 pass.
        if (!profile.isInt() || profile.asInt() < 0 || profile.asInt() >= options_.profileCount) {
            error =
                "profile must be an integer from 0 to " + std::to_string(options_.profileCount - 1);
            return false;
        }
        // Changes only the stored active-profile byte; no report is sent.
        settings_[0] = static_cast<uint8_t>(profile.asInt());
        return true;
    }
    error = "a headset has no action " + name;
    return false;
}

// Returns the headset as a Firmware behind a unique_ptr.
std::unique_ptr<Firmware> MakeHeadset(HeadsetOptions options) {
    return std::make_unique<HeadsetFirmware>(options);
}

}  // namespace halvorn::vdev
