// The headset's voice and voice effect panels, joined to a page of the
// test's own and drawn by the Qt canvas: the chosen options in the skin's
// accent, the others plain, and a picture of each panel left under the build
// folder (headset_voice.png, headset_magic.png, ...; HALVORN_SCREENSHOT_DIR
// chooses another folder).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "panels/audio/attach_headset_audio.h"
#include "panels/audio/voice6533_control_ui.h"
#include "panels/register_panels.h"
#include "platform/ui/qt/qt_canvas.h"
#include "platform/ui/qt/qt_image_cache.h"
#include "tests/gui/gui_support.h"
#include "tests/support/fake_audio_conf.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using ui::gui_test::App;
using ui::testing::Click;

constexpr int kWidth = 860;
constexpr int kHeight = 460;

constexpr const char* kPage =
    "<Window><VerticalLayout name=\"page\" bkcolor=\"#FF0F1115\" inset=\"8,8,8,8\" "
    "childpadding=\"8\">"
    "<HorizontalLayout name=\"headset_voice_spare\" height=\"286\"/>"
    "<HorizontalLayout name=\"headset_magic_spare\" height=\"150\"/>"
    "</VerticalLayout></Window>";

std::filesystem::path PictureFolder() {
    const char* dir = std::getenv("HALVORN_SCREENSHOT_DIR");
    return std::filesystem::absolute(dir != nullptr && *dir ? dir : ".");
}

class HeadsetAudioPicture : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ui.context.SetSkinFolder(halvorn::testing::ShippedSkin());
        ui.context.Resources().Load(halvorn::testing::ShippedSkin() / "res.xml");
        ui.context.Language().LoadFile(halvorn::testing::ShippedSkin() / "lang" / "lan_en.xml");
        RegisterPanelControls(ui.context.Factory());
        ASSERT_NE(ui.Show(kPage, {kWidth, kHeight}), nullptr) << ui.builder.Error();
        profile.SetDefaultProfilePath(halvorn::testing::ShippedDefaultData() / "HD.Json");
        profile.LoadProfile(folder / "profile.Json");
        library.Set(2, L"MuteControl", L"0");
        library.Set(2, L"VolumeScalarControl", L"0.57");
        library.Set(2, L"GetAAMaxVol", L"100");
        library.Set(2, L"AAMuteControl", L"0");
        library.Set(2, L"AAVolumeScalarControl", L"0.35");
        library.Set(2, L"GetSupportFeature", L"131072,0,0,0,0,0,0");
        library.Set(2, L"Enable_MAGICVOICE", L"1");
        library.Set(2, L"MagicVoice_Selection", L"2");
    }

    QImage Paint() {
        ui.manager.SetClientSize({kWidth, kHeight});
        ui.manager.Layout();
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        ui::QtCanvas canvas(painter, images, ui.context, 1.0);
        ui.manager.Paint(canvas, {0, 0, kWidth, kHeight});
        return image;
    }

    static void Save(const QImage& picture, const ui::CControlUI& panel, const std::string& name) {
        const ui::Rect r = panel.GetPos();
        const std::filesystem::path path = PictureFolder() / name;
        EXPECT_TRUE(picture.copy(r.left, r.top, r.Width(), r.Height())
                        .save(QString::fromStdString(path.string())));
        std::cout << "screenshot: " << path.string() << "\n";
    }

    static QRgb Inside(const QImage& picture, const ui::CControlUI& control) {
        const ui::Rect r = control.GetPos();
        return picture.pixel(r.left + 4, r.top + r.Height() / 2);
    }

    ui::testing::HeadlessUi ui;
    ui::QtImageCache images;
    test::TempDir folder;
    CZo6533Profiledata profile;
    halvorn::testing::FakeAudioConf library;
    std::unique_ptr<CHeadsetAudio> audio;
};

TEST_F(HeadsetAudioPicture, ThePanelsShowTheHeadsetsSettingsInTheSkinsColours) {
    audio = AttachHeadsetAudio(*ui.manager.GetRoot(), profile, &library, {}, nullptr);
    ASSERT_NE(audio, nullptr);
    auto* voice = ui.Find<CVoice6533ControlUI>("Voice6533ControlItem");
    ASSERT_NE(voice, nullptr);
    // A custom equaliser chosen by name, as a user leaves it.
    ui.manager.SetClientSize({kWidth, kHeight});
    ASSERT_TRUE(Click(*ui.Find("6533_eq_option_13")));
    voice->SetNameEdit("Night");
    ASSERT_EQ(audio->SaveCustomEq(), 1);
    voice->SetNameEdit("Footst");

    const QImage picture = Paint();
    Save(picture, *voice, "headset_voice.png");
    Save(picture, *ui.Find("MagicControlItem"), "headset_magic.png");
    EXPECT_EQ(Inside(picture, *ui.Find("6533_eq_option_13")), 0xFF2D5E8Cu);
    EXPECT_EQ(Inside(picture, *ui.Find("6533_eq_option_5")), 0xFF22252Cu);
    EXPECT_EQ(Inside(picture, *ui.Find("magic_option_3")), 0xFF2D5E8Cu);
    EXPECT_EQ(Inside(picture, *ui.Find("6533_MicIn_option")), 0xFF2D5E8Cu);
}

// With the effect off its types are out of reach: the chosen one loses its
// accent and every type is greyed, as a disabled option is.
TEST_F(HeadsetAudioPicture, WithTheEffectOffItsTypesAreGreyed) {
    library.Set(2, L"Enable_MAGICVOICE", L"0");
    audio = AttachHeadsetAudio(*ui.manager.GetRoot(), profile, &library, {}, nullptr);
    ASSERT_NE(audio, nullptr);
    ui::CControlUI* chosen = ui.Find("magic_option_3");
    ASSERT_NE(chosen, nullptr);
    ASSERT_FALSE(chosen->IsEnabled());

    const QImage picture = Paint();
    Save(picture, *ui.Find("MagicControlItem"), "headset_magic_off.png");
    EXPECT_EQ(Inside(picture, *chosen), 0xFF22252Cu) << "the plain background, no accent";
    EXPECT_EQ(Inside(picture, *ui.Find("magic_enable_option")), 0xFF22252Cu);
}

TEST_F(HeadsetAudioPicture, WithoutTheHeadsetsSoundTheLineSaysSo) {
    library.present = false;
    audio = AttachHeadsetAudio(*ui.manager.GetRoot(), profile, &library, {}, nullptr);
    ASSERT_NE(audio, nullptr);
    const QImage picture = Paint();
    Save(picture, *ui.Find("Voice6533ControlItem"), "headset_voice_unavailable.png");
    ui::CControlUI* status = ui.Find("voice_audio_status");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->IsVisible());
    EXPECT_GT(status->GetPos().Height(), 0);
}

}  // namespace
}  // namespace halvorn
