#pragma once

// The headset's sound settings as its page sees them. The program joins them
// once the page is built; the headset's lighting works on without them.

namespace halvorn {

class IHeadsetAudioSide {
public:
    virtual ~IHeadsetAudioSide() = default;
    // The headset is connected (again): its sound settings are read anew.
    virtual void OnConnect() = 0;
    // Another profile was taken up: its sound settings go to the headset.
    virtual void ApplyProfile() = 0;
    // The held settings onto the page.
    virtual void Refresh() = 0;
};

}  // namespace halvorn
