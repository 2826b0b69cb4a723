/*
 * Builds the headset's voice and voice effect panels into a page and ties them to a new
 * CHeadsetAudio. BuildInto empties a named spare container and builds a layout into it through the
 * page's paint manager. Hook adds a handler to each control in a subtree; the handler forwards the
 * control's notifications to the audio object and calls TellChanged when the object handled them.
 * AttachHeadsetAudio builds both panels before it creates the object. It then gives the object the
 * panels, hooks them and any other save or delete buttons, and finally loads the profile, starts
 * the library and refreshes the panels, in that order.
 */
#include "panels/audio/attach_headset_audio.h"

#include "panels/audio/magic_control_ui.h"
#include "panels/audio/voice6533_control_ui.h"
#include "platform/ui/builder.h"
#include "platform/ui/container.h"
#include "platform/ui/paint_manager.h"

namespace halvorn {

namespace {

// Gives null when the spare is missing or is no container, when the page has no manager, or when
// the built root is not a Panel; in the last case the spare has already been emptied.
template <typename Panel>
Panel* BuildInto(ui::CControlUI& pageRoot, std::string_view spareName, const char* layout) {
    auto* spare = dynamic_cast<ui::CContainerUI*>(pageRoot.FindSubControl(spareName));
    ui::CPaintManagerUI* manager = pageRoot.GetManager();
    if (spare == nullptr || manager == nullptr) return nullptr;
    // Emptying the spare first means a second attach replaces the panel built before instead of
    // stacking a new one beside it.
    spare->RemoveAll();
    ui::CDialogBuilder builder;
    ui::CControlUI* built = builder.CreateInto(layout, nullptr, *manager, *spare);
    return dynamic_cast<Panel*>(built);
}

// Every control below `root` (and `root`) hands its notifications to the
// headset's audio settings while they live.
void Hook(ui::CControlUI& root, CHeadsetAudio& audio) {
    // The handler keeps only a weak token and a raw pointer; once the token has expired, a control
    // that outlives the object drops the message and never calls into it.
    std::weak_ptr<bool> alive = audio.AliveToken();
    CHeadsetAudio* target = &audio;
    root.FindControl([&](ui::CControlUI* control) {
        control->AddNotifyHandler([alive, target](ui::TNotifyUI& msg) {
            if (!alive.expired() && target->HandleNotify(msg)) target->TellChanged();
        });
        return false;  // the whole subtree
    });
}

}  // namespace

std::unique_ptr<CHeadsetAudio> AttachHeadsetAudio(ui::CControlUI& pageRoot,
                                                  CZo6533Profiledata& profile,
                                                  audio::IAudioConf* library,
                                                  CHeadsetAudio::Save save, IPrompts* prompts) {
    auto* voice =
        BuildInto<CVoice6533ControlUI>(pageRoot, "headset_voice_spare", kVoicePanelLayout);
    auto* magic = BuildInto<CMagicControlUI>(pageRoot, "headset_magic_spare", kMagicPanelLayout);
    // Both panels must exist before the object is made; with only one spare present, that spare
    // has still been emptied and rebuilt.
    if (voice == nullptr || magic == nullptr) return nullptr;
    auto audio = std::make_unique<CHeadsetAudio>(profile, library, std::move(save), prompts);
    audio->SetPanels(voice, magic);
    Hook(*voice, *audio);
    Hook(*magic, *audio);
    // The voice layout brings its own save and delete buttons; a page with
    // buttons of these names elsewhere has them hooked too.
    for (const char* button : {"hs_EQ_btn_save", "hs_EQ_btn_delete"}) {
        pageRoot.FindControl([&](ui::CControlUI* control) {
            // The second test skips the voice panel's own buttons, which Hook already covered, so
            // a click does not run the handler twice.
            if (control->GetName() == button && voice->FindSubControl(button) != control) {
                Hook(*control, *audio);
            }
            return false;
        });
    }
    // LoadProfile fills the held settings, Start may overwrite the mic and magic fields with what
    // the headset reports, and Refresh shows the result, so the order matters.
    audio->LoadProfile();
    audio->Start();
    audio->Refresh();
    return audio;
}

}  // namespace halvorn
