#pragma once

#include <array>

namespace halvorn {

// The side of a page's lighting panel that shows the audio-lighting record,
// in the three values the device keeps it as. The page hands its record over
// when it changes and takes back what the user set on the panel.
class IAudioLightPanel {
public:
    virtual void ShowAudioLightRecord(const std::array<int, 3>& words) = 0;
    virtual std::array<int, 3> AudioLightRecordShown() = 0;

protected:
    ~IAudioLightPanel() = default;
};

}  // namespace halvorn
