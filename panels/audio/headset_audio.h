#pragma once

// The headset's audio settings: what the voice and voice effect panels show,
// held beside the headset's profile and written to the headset through the
// audio library. One object per headset page, owned by the page.
//
// Life: Start at the page's initialisation, OnConnect at every connection,
// ApplyProfile when the user switches profiles; the handlers run for the
// panels' notifications (HandleNotify routes them). Everything on the UI
// thread.
//
// Where the library, the sound server or the headset's sound device is
// missing, the panels show the settings as unavailable and the rest of the
// page works on. A level or switch the headset refused is put back on the
// panel and the refusal is shown under the settings.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/headset_audio_side.h"
#include "panels/audio/audio_link.h"
#include "panels/audio/audio_values.h"
#include "panels/prompts.h"
#include "platform/ui/notify.h"
#include "profile/zo6533_profiledata.h"

namespace halvorn {

class CVoice6533ControlUI;
class CMagicControlUI;

class CHeadsetAudio final : public IHeadsetAudioSide {
public:
    using Save = std::function<void()>;

    // `library` may be null (not loaded); `save` writes the profile (the
    // page's SaveProfile), `prompts` may be null.
    CHeadsetAudio(CZo6533Profiledata& profile, audio::IAudioConf* library, Save save,
                  IPrompts* prompts);

    void SetPanels(CVoice6533ControlUI* voice, CMagicControlUI* magic);
    // Called after a notification of the panels was handled: the window
    // looks for what changed only before its controls' own handlers run.
    void SetChangedHandler(std::function<void()> changed) { changed_ = std::move(changed); }
    void TellChanged() const {
        if (changed_) changed_();
    }

    // Starts the library, chooses the headset's endpoints, gives every
    // setting a value and reads the microphone, monitoring and voice
    // effect; then shows whether the settings are available.
    void Start();
    // The connect step: the profile, the headset's values again (it may
    // have come back), the panels.
    void OnConnect() override;
    // The profile's audio part into the held values (nothing to the headset).
    void LoadProfile();
    // The held values onto the panels.
    void Refresh() override;
    // Another profile chosen: its equaliser, microphone and monitoring go to
    // the headset, then to the panels.
    void ApplyProfile() override;
    // The microphone, monitoring and voice effect as the headset has them.
    void ReadAudioState();

    // The panels' notifications, and the page's save and delete buttons;
    // true when the notification was one of theirs.
    bool HandleNotify(const ui::TNotifyUI& msg);

    void OnMagicEnable();
    void OnMagicType(int n);
    void OnMicInToggle();
    void OnMicInLevel();
    void OnMonitorToggle();
    void OnMonitorLevel();
    void OnEqBand(int i);
    void OnEqOption(int n);
    void ApplyCustomEq();
    // 1 saved, 0 the name is taken, -1 refused (no name and nothing
    // selected, or twenty custom equalisers already).
    int SaveCustomEq();
    void DeleteCustomEq();

    bool Available() const { return link_.Ready(); }
    // Whether the headset refused the last level or switch it was sent.
    bool WriteFailed() const { return writeFailed_; }
    // The panels, for a change asked for from outside the window: it is set
    // on them and handled as the user's.
    CVoice6533ControlUI* VoicePanel() const { return voice_; }
    CMagicControlUI* MagicPanel() const { return magic_; }
    const HeadsetSystemRecord& Held() const { return held_; }
    const headset_audio::Bands& EqBands() const { return eqBands_; }
    const std::vector<std::string>& CustomEqNames() const { return customEqNames_; }

    // The token the panels' notification hooks check: they do nothing once
    // this object is gone.
    std::weak_ptr<bool> AliveToken() const { return alive_; }

private:
    void Store();
    void DoSave();
    void ShowWriteFailed(bool failed);
    void ShowBands();
    void WriteBands();
    headset_audio::Bands SliderBands();

    CZo6533Profiledata& profile_;
    headset_audio::AudioLink link_;
    Save save_;
    std::function<void()> changed_;
    IPrompts* prompts_;
    CVoice6533ControlUI* voice_ = nullptr;
    CMagicControlUI* magic_ = nullptr;

    HeadsetSystemRecord held_{};
    headset_audio::Bands eqBands_{};
    std::vector<std::string> customEqNames_;
    bool micMuted_ = false;
    bool monitorMuted_ = false;
    bool writeFailed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace halvorn
