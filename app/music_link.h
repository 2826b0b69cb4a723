#pragma once

// The main window's side of the music lighting: the audio companion's level
// frames reduced for the first keyboard and shown as bars, its six values
// handed on, the four colour styles ("AudioFile.json") and what the
// companion is told (the style colour, the colour sliders, the end). The
// companion runs while a music effect is in use on a keyboard, so every
// message finds it; outgoing messages are signals, which cost nothing when
// nobody listens.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "panels/music/music_bands.h"
#include "profile/music_styles.h"

namespace halvorn {

namespace ipc {
class IpcEndpoint;
}
namespace audio {
class ICompanionProcess;
}
class COvantisUSBDevice;
class CAudioRecordUI;

class MusicLink {
public:
    // The audio-window items the companion takes.
    static constexpr int32_t kEndItems[] = {2, 4, 5};
    static constexpr int32_t kRedItem = 6;  // 7 green, 8 blue

    MusicLink(ipc::IpcEndpoint* ipc, audio::ICompanionProcess* companion, AudioFile file);

    // Reads the styles (repairing the user's file from the defaults) and
    // tells the companion the selected colour.
    void Load();
    // After a device reset: the default styles again, in the user's file too.
    void Reset();
    const MusicStyleSet& Styles() const { return styles_; }
    // The set edited in the styles window: kept, written to the user's file
    // so that it survives a restart, and its colour told to the companion.
    void TakeStyles(const MusicStyleSet& styles);

    // A level frame: reduced, and every third one handed to `keyboard`;
    // `bars` (when shown) takes the frame itself.
    void OnLevels(std::span<const int32_t> frame, COvantisUSBDevice* keyboard,
                  CAudioRecordUI* bars);
    // The six values, for `keyboard`.
    void OnValues(std::span<const int32_t> values, COvantisUSBDevice* keyboard);
    // A colour slider of the lighting panel: channel 0..2, its value.
    void OnColourSlider(int channel, int value);

    // Runs the companion while `inUse` (a music effect on a keyboard):
    // started when the effect comes, stopped when it goes.
    void SetMusicInUse(bool inUse);
    // Tells the companion to end and stops it.
    void Shutdown();

    const MusicBands& Bands() const { return bands_; }

private:
    void SendColour();
    bool CompanionRuns();

    ipc::IpcEndpoint* ipc_;
    audio::ICompanionProcess* companion_;
    AudioFile file_;
    Json::Value device_;  // the "Device" member of the file
    MusicStyleSet styles_;
    MusicBands bands_;
    bool inUse_ = false;
};

// Whether `page`'s lighting is a music effect (29, or 30 the music colour).
bool ShowsMusicEffect(const COvantisUSBDevice& page);

}  // namespace halvorn
