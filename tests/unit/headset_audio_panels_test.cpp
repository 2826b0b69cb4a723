// The headset's voice and voice effect panels built into a page of the
// test's own through the one-call join, against a library double.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "panels/audio/attach_headset_audio.h"
#include "panels/audio/magic_control_ui.h"
#include "panels/audio/voice6533_control_ui.h"
#include "panels/register_panels.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "tests/support/fake_audio_conf.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/recording_prompts.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using testing::FakeAudioConf;
using ui::testing::Click;
using ui::testing::MoveSlider;
using ui::testing::TypeText;

// Groups that the library double keys its properties by. SetUp seeds the microphone and voice
// properties under kIn, and the tests expect equaliser writes under kOut.
constexpr int kOut = 1;
constexpr int kIn = 2;

// A headset page as far as the panels need it: the two spare tab slots.
constexpr const char* kPage =
    "<Window><VerticalLayout name=\"page\">"
    "<HorizontalLayout name=\"headset_voice_spare\" height=\"286\"/>"
    "<HorizontalLayout name=\"headset_magic_spare\" height=\"150\"/>"
    "</VerticalLayout></Window>";

class HeadsetAudioPanelsTest : public ::testing::Test {
protected:
    // The double is seeded before Attach reads it. The microphone volume 0.529999 is expected to
    // show as 53 and the monitor volume 0.25 as 25. MuteControl 0 shows the microphone option on,
    // and AAMuteControl 1 shows the monitor option off.
    void SetUp() override {
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        RegisterPanelControls(ui.context.Factory());
        ASSERT_NE(ui.Show(kPage, {860, 436}), nullptr) << ui.builder.Error();
        profile.SetDefaultProfilePath(halvorn::testing::ShippedDefaultData() / "HD.Json");
        // The profile is read from a file not yet written in the empty temp folder, with the
        // shipped HD.Json as its defaults.
        profile.LoadProfile(folder / "profile.Json");
        library.Set(kIn, L"GetSupportFeature", L"131072,0,0,0,0,0,0");
        library.Set(kIn, L"MuteControl", L"0");
        library.Set(kIn, L"VolumeScalarControl", L"0.529999");
        library.Set(kIn, L"GetAAMaxVol", L"100");
        library.Set(kIn, L"AAMuteControl", L"1");
        library.Set(kIn, L"AAVolumeScalarControl", L"0.25");
        library.Set(kIn, L"Enable_MAGICVOICE", L"0");
        library.Set(kIn, L"MagicVoice_Selection", L"1");
    }

    // Joins both panels into the page's spare slots. The save callback counts each save before
    // saving. Writes made while attaching are cleared, so tests see only the writes their own
    // actions cause, and resizing lays out the added controls so clicks land.
    void Attach(audio::IAudioConf* with) {
        audio = AttachHeadsetAudio(
            *ui.manager.GetRoot(), profile, with, [this] { saves++, profile.SaveProfile(); },
            &prompts);
        ASSERT_NE(audio, nullptr);
        voice = ui.Find<CVoice6533ControlUI>("Voice6533ControlItem");
        magic = ui.Find<CMagicControlUI>("MagicControlItem");
        ASSERT_NE(voice, nullptr);
        ASSERT_NE(magic, nullptr);
        library.writes.clear();
        ui.manager.SetClientSize({860, 436});  // lays out what was added
    }
    void Attach() { Attach(&library); }

    // Sets the stored record and shows it, as a profile load does.
    void Show(const HeadsetSystemRecord& record) {
        // Stores the record first, then loads it into the panels and refreshes them, so the panels
        // show the stored values.
        profile.SetSystemSetStages(record);
        audio->LoadProfile();
        audio->Refresh();
    }

    template <typename T>
    T& Control(const std::string& name) {
        auto* control = ui.Find<T>(name);
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    ui::testing::HeadlessUi ui;
    test::TempDir folder;
    CZo6533Profiledata profile;
    FakeAudioConf library;
    halvorn::testing::RecordingPrompts prompts;
    std::unique_ptr<CHeadsetAudio> audio;
    CVoice6533ControlUI* voice = nullptr;
    CMagicControlUI* magic = nullptr;
    int saves = 0;
};

TEST_F(HeadsetAudioPanelsTest, StartShowsTheHeadsetsMicrophoneWithLevelsRounded) {
    Attach();
    // Reading 0.529999 and scaling by 100 gives 52.9999, which is rounded to 53.
    EXPECT_TRUE(audio->Available());
    EXPECT_EQ(audio->Held().micInValue, 53);  // not 52
    EXPECT_EQ(voice->GetMicInSlider(), 53);
    EXPECT_TRUE(voice->IsMicInOption());
    EXPECT_FALSE(voice->IsMonitorOption());
    EXPECT_EQ(voice->GetMonitorSlider(), 25);
    // MagicVoice_Selection 1 shows as type 2, one higher, as option 4 later writes selection 3.
    EXPECT_EQ(magic->GetMagicType(), 2);
    EXPECT_EQ(voice->GetStatus(), "");
}

TEST_F(HeadsetAudioPanelsTest, UnreadablePropertiesAreSeededWithZero) {
    // Erasing these two makes them unreadable. Start is expected to write a single 0 to each and
    // to leave readable properties unwritten.
    library.values.erase({kIn, L"AAVolumeControl"});
    library.values.erase({kOut, L"EQ_Slider4"});
    Attach();
    audio->Start();
    const auto seeded = library.WritesOf(L"AAVolumeControl");
    ASSERT_EQ(seeded.size(), 1u);
    EXPECT_EQ(seeded[0].integer, 0);
    EXPECT_EQ(library.WritesOf(L"EQ_Slider4").size(), 1u);
    EXPECT_TRUE(library.WritesOf(L"MuteControl").empty());  // readable: left alone
}

TEST_F(HeadsetAudioPanelsTest, WithoutLibraryServerOrHeadsetTheSettingsShowUnavailable) {
    struct Case {
        const char* what;
        bool loaded;
        bool present;
    };
    // Covers a null library (nothing loaded) and a library with no headset present. Either way
    // Available is false, both settings layouts are disabled and the status text is set.
    for (const Case c : {Case{"no library", false, true}, {"no headset", true, false}}) {
        SCOPED_TRACE(c.what);
        library.present = c.present;
        Attach(c.loaded ? &library : nullptr);
        EXPECT_FALSE(audio->Available());
        EXPECT_EQ(voice->GetStatus(), "headset_audio_unavailable_text");
        EXPECT_FALSE(Control<ui::CControlUI>("voice_settings_layout").IsEnabled());
        EXPECT_FALSE(Control<ui::CControlUI>("magic_settings_layout").IsEnabled());
        // The profile is shown all the same.
        EXPECT_EQ(voice->GetEqOption(), profile.GetSystemSetStages().eqType);
    }
}

TEST_F(HeadsetAudioPanelsTest, MovingABandShowsCustomWhileTheProfileKeepsItsPreset) {
    Attach();
    HeadsetSystemRecord record = profile.GetSystemSetStages();
    record.eqType = 3;
    Show(record);
    ASSERT_TRUE(Control<ui::COptionUI>("6533_eq_option_3").IsSelected());
    auto& band = Control<ui::CSliderUI>("6533_eq_hz_slider_2");
    // Slider index 2 writes EQ_Slider3, because property names count from 1. The view switches to
    // option 13, the custom layout, while the stored eqType stays 3.
    ASSERT_TRUE(MoveSlider(band, 8));

    EXPECT_TRUE(Control<ui::COptionUI>("6533_eq_option_13").IsSelected());
    EXPECT_FALSE(Control<ui::COptionUI>("6533_eq_option_3").IsSelected());
    EXPECT_EQ(voice->GetCustomEqSelection(), -1);
    EXPECT_TRUE(voice->IsCustomLayoutEnabled());
    const auto written = library.WritesOf(L"EQ_Slider3");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].integer, 8);
    EXPECT_EQ(written[0].type, kOut);
    EXPECT_EQ(profile.GetSystemSetStages().eqType, 3);
}

TEST_F(HeadsetAudioPanelsTest, PresetFiveWritesZerosAndStoresThem) {
    Attach();
    HeadsetSystemRecord record = profile.GetSystemSetStages();
    record.eqType = 3;
    Show(record);
    // Slot 5 is filled with fours first, so the check below shows that clicking preset 5
    // overwrites the slot with zeros.
    profile.SetEqValues(5, std::vector<int32_t>(10, 4));
    ASSERT_TRUE(Click(Control<ui::COptionUI>("6533_eq_option_5")));
    // Enable_EQ_GFX 1 comes first, followed by the ten bands in order, eleven writes in all, and
    // then the profile is saved.
    ASSERT_EQ(library.writes.size(), 11u);
    EXPECT_EQ(library.writes[0],
              (FakeAudioConf::Write{kOut, L"Enable_EQ_GFX", 1, library.writes[0].scalar}));
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(library.writes[static_cast<std::size_t>(i)].name,
                  L"EQ_Slider" + std::to_wstring(i));
        EXPECT_EQ(library.writes[static_cast<std::size_t>(i)].integer, 0);
    }
    EXPECT_EQ(profile.GetEqValues(5), std::vector<int32_t>(10, 0));
    EXPECT_EQ(profile.GetSystemSetStages().eqType, 5);
    EXPECT_GE(saves, 1);
}

TEST_F(HeadsetAudioPanelsTest, CustomEqualiserNamesAreCheckedBeforeSaving) {
    Attach();
    ASSERT_TRUE(Click(Control<ui::COptionUI>("6533_eq_option_13")));
    voice->RemoveAllCustomEq();
    // Called directly, SaveCustomEq returns a code and shows nothing. The test expects 0 for a
    // name taken ignoring case, 1 for a saved name and -1 otherwise. The page's save button shows
    // message_text_5 for the taken case.
    for (int i = 0; i < 18; ++i) voice->AddCustomEqName("Curve " + std::to_string(i));
    voice->SetNameEdit("curve 3");
    EXPECT_EQ(audio->SaveCustomEq(), 0);
    voice->SelectCustomEq(-1);
    EXPECT_EQ(audio->SaveCustomEq(), -1);  // no name, nothing selected
    EXPECT_TRUE(prompts.shown.empty());

    // Through the page's button the taken name is told.
    voice->SetNameEdit("CURVE 0");
    ASSERT_TRUE(Click(Control<ui::CControlUI>("hs_EQ_btn_save")));
    EXPECT_EQ(prompts.shown, std::vector<std::string>{"message_text_5"});

    voice->SetNameEdit("Footsteps");
    ASSERT_TRUE(Click(Control<ui::CControlUI>("hs_EQ_btn_save")));
    voice->SetNameEdit("Voices");
    // Eighteen names plus Footsteps make nineteen, so Voices is the twentieth. It becomes selected
    // and the name edit is cleared.
    EXPECT_EQ(audio->SaveCustomEq(), 1);  // the twentieth
    EXPECT_EQ(voice->GetCustomEqCount(), 20);
    EXPECT_EQ(voice->GetCustomEqSelection(), 19);
    EXPECT_EQ(Control<ui::CEditUI>("custom_eq_name_edit").GetRawText(), "");
    // With twenty entries the next save returns -1 and shows no new message.
    voice->SetNameEdit("One more");
    EXPECT_EQ(audio->SaveCustomEq(), -1);
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(HeadsetAudioPanelsTest, DeletingACustomEqualiserTakesItsCurveWithIt) {
    Attach();
    voice->RemoveAllCustomEq();
    for (const char* name : {"A", "B", "C"}) {
        // Every band of curve A is set to 1, of B to 2 and of C to 3, so whichever curve sits in a
        // slot can be told from its values.
        for (int i = 0; i < 10; ++i) voice->SetBandSlider(i, name[0] - 'A' + 1);
        voice->SetNameEdit(name);
        ASSERT_EQ(audio->SaveCustomEq(), 1) << name;
    }
    ASSERT_TRUE(Click(Control<ui::COptionUI>("6533_eq_option_13")));
    voice->SelectCustomEq(1);
    // Deleting B, at index 1, must move C's curve into slot 1 along with C's name.
    ASSERT_TRUE(Click(Control<ui::CControlUI>("hs_EQ_btn_delete")));

    EXPECT_EQ(profile.GetCustomEqNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(profile.GetCustomEqValues(1), std::vector<int32_t>(10, 3));  // C's curve
    // Picking C applies C's curve.
    ASSERT_TRUE(ui::testing::PickComboItem(Control<ui::CComboUI>("custom_eq_name_combo"), 1));
    EXPECT_EQ(library.WritesOf(L"EQ_Slider1").back().integer, 3);

    // The last one gone: preset 1 is shown.
    for (int left = 2; left > 0; --left) {
        voice->SelectCustomEq(0);
        ASSERT_TRUE(Click(Control<ui::CControlUI>("hs_EQ_btn_delete")));
    }
    EXPECT_TRUE(Control<ui::COptionUI>("6533_eq_option_1").IsSelected());
    EXPECT_EQ(profile.GetSystemSetStages().eqType, 1);
    EXPECT_TRUE(profile.GetCustomEqNames().empty());
    EXPECT_FALSE(voice->IsCustomLayoutEnabled());
    const std::vector<int32_t> slot1 = profile.GetEqValues(1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(voice->GetBandSlider(i), slot1[static_cast<std::size_t>(i)]);
}

TEST_F(HeadsetAudioPanelsTest, AnUnknownVoiceTypeIsIgnored) {
    // The headset reports selection 7, which the test expects to be ignored, so the stored
    // magicType 3 is kept in Held and shown.
    library.Set(kIn, L"MagicVoice_Selection", L"7");
    HeadsetSystemRecord record = profile.GetSystemSetStages();
    record.magicType = 3;
    profile.SetSystemSetStages(record);
    Attach();
    EXPECT_EQ(audio->Held().magicType, 3);
    EXPECT_EQ(magic->GetMagicType(), 3);
}

TEST_F(HeadsetAudioPanelsTest, EchoIsSwitchedOffOnlyWhenTheVoiceEffectGoesOn) {
    Attach();
    auto& enable = Control<ui::COptionUI>("magic_enable_option");
    ASSERT_FALSE(enable.IsSelected());
    // Turning the effect on writes exactly two properties, Enable_MAGICVOICE 1 and then
    // Enable_MICECHO 0. Turning it off writes only Enable_MAGICVOICE 0 and stores magicEnable 0.
    ASSERT_TRUE(Click(enable));
    EXPECT_TRUE(Control<ui::CControlUI>("magic_option_layout").IsEnabled());
    ASSERT_EQ(library.writes.size(), 2u);
    EXPECT_EQ(library.writes[0].name, L"Enable_MAGICVOICE");
    EXPECT_EQ(library.writes[0].integer, 1);
    EXPECT_EQ(library.writes[1].name, L"Enable_MICECHO");
    EXPECT_EQ(library.writes[1].integer, 0);

    ASSERT_TRUE(Click(Control<ui::COptionUI>("magic_option_4")));
    EXPECT_EQ(library.WritesOf(L"MagicVoice_Selection").back().integer, 3);
    EXPECT_EQ(profile.GetSystemSetStages().magicType, 4);

    library.writes.clear();
    ASSERT_TRUE(Click(enable));
    EXPECT_EQ(library.WritesOf(L"Enable_MAGICVOICE").back().integer, 0);
    EXPECT_TRUE(library.WritesOf(L"Enable_MICECHO").empty());
    EXPECT_EQ(profile.GetSystemSetStages().magicEnable, 0);
}

TEST_F(HeadsetAudioPanelsTest, ARefusedSwitchOrLevelLeavesPanelAndHeadsetAgreeing) {
    Attach();
    struct Case {
        const wchar_t* property;
        const char* control;
    };
    for (const Case c : {Case{L"MuteControl", "6533_MicIn_option"},
                         {L"AAMuteControl", "6533_MicMoniter_option"},
                         {L"Enable_MAGICVOICE", "magic_enable_option"}}) {
        SCOPED_TRACE(c.control);
        auto& option = Control<ui::COptionUI>(c.control);
        const bool before = option.IsSelected();
        const HeadsetSystemRecord stored = profile.GetSystemSetStages();
        // A refused write must leave the option, the stored record and the headset as they were,
        // and must set the write-failed status. A later successful click toggles the option and
        // clears the status.
        library.failWrites = {c.property};
        ASSERT_TRUE(Click(option));
        EXPECT_EQ(option.IsSelected(), before);
        EXPECT_EQ(profile.GetSystemSetStages(), stored);
        EXPECT_EQ(voice->GetStatus(), "headset_audio_write_failed_text");

        // Taken the next time: it changes, and stays changed on the next click's failure.
        library.failWrites.clear();
        ASSERT_TRUE(Click(option));
        EXPECT_NE(option.IsSelected(), before);
        EXPECT_EQ(voice->GetStatus(), "");
        library.failWrites = {c.property};
        ASSERT_TRUE(Click(option));
        EXPECT_NE(option.IsSelected(), before);
        library.failWrites.clear();
    }

    auto& level = Control<ui::CSliderUI>("6533_MicIn_slider");
    library.failWrites = {L"VolumeScalarControl"};
    // A refused level makes MoveSlider return false and puts back 53, the level read at start. 57
    // then writes 0.57, the level divided by 100, and stores 57.
    EXPECT_FALSE(MoveSlider(level, 80));  // it goes back to the headset's level
    EXPECT_EQ(level.GetValue(), 53);
    EXPECT_EQ(audio->Held().micInValue, 53);
    library.failWrites.clear();
    ASSERT_TRUE(MoveSlider(level, 57));
    ASSERT_FALSE(library.WritesOf(L"VolumeScalarControl").empty());
    EXPECT_FLOAT_EQ(library.WritesOf(L"VolumeScalarControl").back().scalar, 0.57F);
    EXPECT_EQ(profile.GetSystemSetStages().micInValue, 57);
}

TEST_F(HeadsetAudioPanelsTest, SwitchingProfileAppliesItsEqualiserMicrophoneAndMonitoring) {
    Attach();
    HeadsetSystemRecord record = profile.GetSystemSetStages();
    record.eqType = 7;
    record.micInSelect = 0;
    record.micInValue = 40;
    record.micMonitorSelect = 1;
    record.micMonitorValue = 30;
    profile.SetSystemSetStages(record);
    // The double keeps what it is told, as the headset would.
    library.Set(kIn, L"MuteControl", L"1");
    library.Set(kIn, L"VolumeScalarControl", L"0.4");
    library.Set(kIn, L"AAMuteControl", L"0");
    library.Set(kIn, L"AAVolumeScalarControl", L"0.3");
    // ApplyProfile writes the stored record: each band of preset 7 once, the equaliser switch,
    // MuteControl 1 for micInSelect 0, 0.40 for level 40, AAMuteControl 0 for monitor select 1,
    // and 0.30 for 30.
    audio->ApplyProfile();

    const std::vector<int32_t> bands = profile.GetEqValues(7);
    for (int i = 0; i < 10; ++i) {
        const auto band = library.WritesOf(L"EQ_Slider" + std::to_wstring(i + 1));
        ASSERT_EQ(band.size(), 1u);
        EXPECT_EQ(band[0].integer, bands[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(library.WritesOf(L"Enable_EQ_GFX").back().integer, 1);
    EXPECT_EQ(library.WritesOf(L"MuteControl").back().integer, 1);
    EXPECT_FLOAT_EQ(library.WritesOf(L"VolumeScalarControl").back().scalar, 0.40F);
    EXPECT_EQ(library.WritesOf(L"AAMuteControl").back().integer, 0);
    EXPECT_FLOAT_EQ(library.WritesOf(L"AAVolumeScalarControl").back().scalar, 0.30F);
    EXPECT_FALSE(voice->IsMicInOption());
    EXPECT_EQ(voice->GetMicInSlider(), 40);
    EXPECT_TRUE(voice->IsMonitorOption());
    EXPECT_EQ(voice->GetMonitorSlider(), 30);
    EXPECT_TRUE(Control<ui::COptionUI>("6533_eq_option_7").IsSelected());
}

}  // namespace
}  // namespace halvorn
