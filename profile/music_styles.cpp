/*
 * Converts the music-lighting styles between an "AudioLightInfo" JSON object and MusicStyleSet,
 * builds the companion's colour message from the selected style, and keeps the user's
 * AudioFile.json in step with its default copy. MusicStylesFrom clamps every value it reads, so
 * MusicColourMessage can index the colours by the stored selection. StoreMusicStyles writes back
 * only the keys it owns. AudioFile loads the "Device" member, writes the defaults as the user's
 * file when that copy is unusable, and saves by re-reading so that other members survive.
 */
#include "profile/music_styles.h"

#include <algorithm>
#include <system_error>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"

namespace halvorn {
namespace {

constexpr std::array<char, 3> kChannelLetters{'R', 'G', 'B'};

// Colour keys use the style index itself while name keys add one: style 0 uses "nStyleR0",
// "nStyleG0" and "nStyleB0" but "nStyleName1".
std::string ColourKey(char channel, int style) {
    return std::string("nStyle") + channel + std::to_string(style);
}

std::string NameKey(int style) { return "nStyleName" + std::to_string(style + 1); }

int IntOf(const Json::Value& value, int low, int high) {
    if (!value.isNumeric()) return 0;
    const double number = value.asDouble();
    return static_cast<int>(
        std::clamp(number, static_cast<double>(low), static_cast<double>(high)));
}

// Lowest byte first: 0x0102 is stored as 02 01 00 00.
void PutLittleEndian(uint8_t* out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

MusicStyleSet MusicStylesFrom(const Json::Value& audioLightInfo) {
    MusicStyleSet styles;
    if (!audioLightInfo.isObject()) return styles;
    styles.selected = IntOf(audioLightInfo["nAudioStyle"], 0, kMusicStyleCount - 1);
    for (int s = 0; s < kMusicStyleCount; ++s) {
        const Json::Value& name = audioLightInfo[NameKey(s)];
        if (name.isString()) styles.names[static_cast<std::size_t>(s)] = name.asString();
        for (std::size_t c = 0; c < kChannelLetters.size(); ++c) {
            styles.colours[static_cast<std::size_t>(s)][c] = static_cast<uint8_t>(
                IntOf(audioLightInfo[ColourKey(kChannelLetters[c], s)], 0, kMusicChannelMax));
        }
    }
    return styles;
}

void StoreMusicStyles(const MusicStyleSet& styles, Json::Value& audioLightInfo) {
    // A non-object is replaced by an empty object, so anything it held is dropped.
    if (!audioLightInfo.isObject()) audioLightInfo = Json::Value(Json::objectValue);
    audioLightInfo["nAudioStyle"] = styles.selected;
    for (int s = 0; s < kMusicStyleCount; ++s) {
        audioLightInfo[NameKey(s)] = styles.names[static_cast<std::size_t>(s)];
        for (std::size_t c = 0; c < kChannelLetters.size(); ++c) {
            audioLightInfo[ColourKey(kChannelLetters[c], s)] =
                styles.colours[static_cast<std::size_t>(s)][c];
        }
    }
}

std::array<uint8_t, 40> MusicColourMessage(const MusicStyleSet& styles) {
    std::array<uint8_t, 40> message{};
    const std::array<uint8_t, 3>& colour = styles.SelectedColour();
    PutLittleEndian(&message[0], colour[0]);
    // The companion reads a green of 0 as "no colour".
    PutLittleEndian(&message[4], colour[1] == 0 ? 1 : colour[1]);
    PutLittleEndian(&message[8], colour[2]);
    return message;
}

Json::Value AudioFile::LoadDevice() const {
    const Json::Value root = ReadJsonValue(user_);
    if (root.isObject() && root["Device"].isObject()) return root["Device"];
    std::error_code error;
    // Reached when the file is unreadable or its "Device" is not an object. A missing file goes
    // straight to CopyDefaults; an existing one is overwritten only when KeepBrokenCopy has not
    // failed.
    if (std::filesystem::exists(user_, error) && KeepBrokenCopy(user_) == BrokenCopy::kFailed) {
        // The user's text must not be lost: use the defaults without writing.
        Trace("AudioFile.json is unreadable and could not be kept aside");
        const Json::Value defaults = ReadJsonValue(defaults_);
        return defaults["Device"];
    }
    return CopyDefaults();
}

Json::Value AudioFile::ResetDevice() const { return CopyDefaults(); }

Json::Value AudioFile::CopyDefaults() const {
    const Json::Value defaults = ReadJsonValue(defaults_);
    // Nothing is written when the defaults are unusable, and the caller gets an empty object
    // rather than null.
    if (!defaults.isObject()) {
        Trace("default AudioFile.json is missing or unreadable");
        return Json::Value(Json::objectValue);
    }
    if (!WriteJsonFile(user_, defaults)) Trace("AudioFile.json could not be written");
    return defaults["Device"];
}

bool AudioFile::SaveDevice(const Json::Value& device) const {
    // Re-read so that members this program does not know survive.
    Json::Value root = ReadJsonValue(user_);
    // An unreadable user file is replaced by a new object that holds only "Device".
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    root["Device"] = device;
    return WriteJsonFile(user_, root);
}

}  // namespace halvorn
