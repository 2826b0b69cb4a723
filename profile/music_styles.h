#pragma once

// The four colour styles of the music lighting and the file that keeps them,
// "AudioFile.json": {"Device": {"AudioLightInfo": {...}}}. A style colour
// has channels 0 to 9, the steps the audio companion works in.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn {

inline constexpr int kMusicStyleCount = 4;
inline constexpr int kMusicChannelMax = 9;
inline constexpr std::array<std::string_view, kMusicStyleCount> kDefaultMusicStyleNames{
    "第一组", "第二组", "第三组", "第四组"};

struct MusicStyleSet {
    int selected = 0;  // 0 .. 3
    std::array<std::string, kMusicStyleCount> names{};
    // R, G, B of each style, 0 .. 9.
    std::array<std::array<uint8_t, 3>, kMusicStyleCount> colours{};

    const std::array<uint8_t, 3>& SelectedColour() const {
        return colours[static_cast<std::size_t>(selected)];
    }
    bool operator==(const MusicStyleSet&) const = default;
};

// The set held by an "AudioLightInfo" object. Missing members read as 0 or
// empty; values out of range are clamped, so a hand-edited file cannot
// select a fifth style.
MusicStyleSet MusicStylesFrom(const Json::Value& audioLightInfo);
// Writes the set's members into `audioLightInfo`, keeping the others.
void StoreMusicStyles(const MusicStyleSet& styles, Json::Value& audioLightInfo);

// The 40-byte colour message for the companion: R, G, B of the selected
// style as little-endian 32-bit values (a G of 0 goes as 1), then zeros.
std::array<uint8_t, 40> MusicColourMessage(const MusicStyleSet& styles);

// The user's "AudioFile.json" beside its default copy.
class AudioFile {
public:
    AudioFile(std::filesystem::path user, std::filesystem::path defaults)
        : user_(std::move(user)), defaults_(std::move(defaults)) {}

    // The "Device" member of the user's file. When that file is missing or
    // unreadable, the default one is read and written as the user's copy (a
    // damaged file is kept beside it first).
    Json::Value LoadDevice() const;
    // Replaces the user's file with the defaults and returns their "Device".
    Json::Value ResetDevice() const;
    // Writes `device` as the user's file; false when it could not be written.
    bool SaveDevice(const Json::Value& device) const;

    const std::filesystem::path& UserPath() const { return user_; }

private:
    Json::Value CopyDefaults() const;

    std::filesystem::path user_;
    std::filesystem::path defaults_;
};

}  // namespace halvorn
