#pragma once

// Joins the headset's audio settings to its page in one call: the voice and
// voice effect panels are built into the page's two spare tab slots
// ("headset_voice_spare", "headset_magic_spare"), their controls and the
// page's "hs_EQ_btn_save" / "hs_EQ_btn_delete" buttons are hooked to the
// returned object (so the main window routes none of them), the library is
// started and the profile shown.
//
// The page owns the result and keeps it while its controls live; the page's
// connect step calls OnConnect, its profile switch ApplyProfile.

#include <memory>

#include "panels/audio/headset_audio.h"

namespace halvorn::ui {
class CControlUI;
}

namespace halvorn {

// The layouts built into the spares.
inline constexpr const char* kVoicePanelLayout = "XML/CustomControlXML/Voice6533Control.xml";
inline constexpr const char* kMagicPanelLayout = "XML/CustomControlXML/MagicControl.xml";

// Null when `pageRoot` is in no window or lacks a spare.
std::unique_ptr<CHeadsetAudio> AttachHeadsetAudio(ui::CControlUI& pageRoot,
                                                  CZo6533Profiledata& profile,
                                                  audio::IAudioConf* library,
                                                  CHeadsetAudio::Save save, IPrompts* prompts);

}  // namespace halvorn
