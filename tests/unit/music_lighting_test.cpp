// The main window's side of the music lighting without a window: the level
// frames reduced for the keyboard, the styles and their file, the bars, and
// what the companion is told and when it runs.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/music_link.h"
#include "controls/audio_record.h"
#include "models/usb_device.h"
#include "panels/music/music_bands.h"
#include "platform/audio/companion_process.h"
#include "platform/fs/json_file.h"
#include "platform/hid/virtual_backend.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/ipc_bus.h"
#include "profile/music_styles.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"
#include "tests/support/ui_actions.h"

namespace halvorn {
namespace {

using testing::NoDevices;
using Levels = MusicBands::Levels;

// The int32 extremes make level differences that do not fit in 32 bits, for example kMax - kMin =
// 2^32 - 1.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

Levels Filled(int32_t value) {
    Levels frame{};
    frame.fill(value);
    return frame;
}

// --- Band reduction ---------------------------------------------------------

TEST(MusicBandsTest, TwoIdenticalFramesGiveZeroMeans) {
    MusicBands bands;
    Levels frame{};
    // i * 13 % 8192 varies the levels within 0..8191; repeating the same frame must make every
    // change zero.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<int32_t>(i * 13 % 8192);
    bands.Take(frame);
    bands.Take(frame);
    for (int32_t mean : bands.Means()) EXPECT_EQ(mean, 0);
    for (int32_t deviation : bands.Deviations()) EXPECT_EQ(deviation, 0);
}

// Frames alternate between 400 (odd n) and 0, so each step moves every level by 400. Take returns
// a frame only on calls 3, 6 and 9: the band means (400) first, then zeros.
TEST(MusicBandsTest, EveryThirdFrameIsHandedOnWithTheMeansThenZeros) {
    MusicBands bands;
    std::vector<int> handedOn;
    Levels frame{};
    for (int n = 1; n <= 9; ++n) {
        frame.fill(n % 2 == 0 ? 0 : 400);
        if (std::optional<Levels> out = bands.Take(frame)) {
            handedOn.push_back(n);
            for (std::size_t b = 0; b < MusicBands::kBandCount; ++b) EXPECT_EQ((*out)[b], 400);
            for (std::size_t i = MusicBands::kBandCount; i < out->size(); ++i) {
                ASSERT_EQ((*out)[i], 0) << i;
            }
        }
    }
    EXPECT_EQ(handedOn, (std::vector<int>{3, 6, 9}));
}

TEST(MusicBandsTest, BandsTakeFourOfEachFiveOfTheFirst125Changes) {
    MusicBands bands;
    // All-zero baseline, so the next frame's changes equal its values.
    bands.Take(Levels{});
    Levels frame{};
    // Band 0: changes 10, 20, 30, 40 and a fifth that does not count.
    frame[0] = 10;
    frame[1] = -20;
    frame[2] = 30;
    frame[3] = 40;
    frame[4] = 5000;
    frame[200] = 8192;  // beyond the bands
    bands.Take(frame);
    // -20 counts as 20, so changes are magnitudes: (10 + 20 + 30 + 40) / 4 = 25. Index 4 is the
    // fifth of band 0 and is left out, and index 200 lies past the first 125 changes.
    EXPECT_EQ(bands.Means()[0], 25);
    // sqrt(((15² + 5² + 5² + 15²) / 3) = sqrt(166.7) = 12.9
    EXPECT_EQ(bands.Deviations()[0], 12);
    for (std::size_t b = 1; b < MusicBands::kBandCount; ++b) EXPECT_EQ(bands.Means()[b], 0);
}

// The test requires positive means even when the change overflows int32. Every change in a band is
// the same, so the deviations are 0.
TEST(MusicBandsTest, ExtremeLevelsNeverWrapIntoNegativeBands) {
    struct Case {
        int32_t from;
        int32_t to;
    };
    for (const Case c : {Case{kMin, kMax}, Case{kMax, kMin}, Case{kMin, 0}, Case{-1, kMax}}) {
        MusicBands bands;
        bands.Take(Filled(c.from));
        bands.Take(Filled(c.to));
        for (int32_t mean : bands.Means()) ASSERT_GT(mean, 0) << c.from << " -> " << c.to;
        for (int32_t deviation : bands.Deviations()) ASSERT_EQ(deviation, 0);
    }
}

// Take accepts a span shorter than Levels. Only its entries replace the stored frame, and index
// 499 keeps 100.
TEST(MusicBandsTest, AShortFrameReplacesOnlyTheStart) {
    MusicBands bands;
    bands.Take(Filled(100));
    const std::array<int32_t, 2> start{7, 8};
    bands.Take(start);
    EXPECT_EQ(bands.Frame()[0], 7);
    EXPECT_EQ(bands.Frame()[1], 8);
    EXPECT_EQ(bands.Frame()[2], 100);
    EXPECT_EQ(bands.Frame()[499], 100);
}

// --- Styles and their file -------------------------------------------------------

TEST(MusicStylesTest, TheShippedDefaultsReadAsFourNamedStyles) {
    const Json::Value root = ReadJsonValue(testing::ShippedDefaultData() / "AudioFile.json");
    // The styles sit under Device/AudioLightInfo; style 0 is selected and its colour is {0, 6, 9}.
    const MusicStyleSet styles = MusicStylesFrom(root["Device"]["AudioLightInfo"]);
    EXPECT_EQ(styles.selected, 0);
    for (int s = 0; s < kMusicStyleCount; ++s) {
        EXPECT_EQ(styles.names[static_cast<std::size_t>(s)],
                  kDefaultMusicStyleNames[static_cast<std::size_t>(s)]);
    }
    EXPECT_EQ(styles.colours[0], (std::array<uint8_t, 3>{0, 6, 9}));
}

// nAudioStyle 7 is clamped to 3, the last of four styles. R1 200 is clamped to 9, G1 -4 to 0, and
// the text "nine" reads as 0. Missing names read as empty.
TEST(MusicStylesTest, OutOfRangeValuesAreClampedAndMissingOnesReadAsZero) {
    Json::Value info;
    info["nAudioStyle"] = 7;
    info["nStyleR1"] = 200;
    info["nStyleG1"] = -4;
    info["nStyleB1"] = "nine";
    const MusicStyleSet styles = MusicStylesFrom(info);
    EXPECT_EQ(styles.selected, 3);
    EXPECT_EQ(styles.colours[1], (std::array<uint8_t, 3>{9, 0, 0}));
    EXPECT_EQ(styles.names[2], "");
}

// The selected style's R, G and B each take four bytes, low byte first, in the 40-byte message.
// Green 0 is sent as 1, and the rest stays zero.
TEST(MusicStylesTest, TheColourMessageCarriesTheSelectedColourWithGreenNeverZero) {
    MusicStyleSet styles;
    styles.selected = 2;
    styles.colours[2] = {9, 0, 4};
    const std::array<uint8_t, 40> message = MusicColourMessage(styles);
    const std::array<uint8_t, 12> start{9, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), message.begin()));
    for (std::size_t i = start.size(); i < message.size(); ++i) EXPECT_EQ(message[i], 0);
}

// The first load finds no user file: it reads the defaults and writes the user's copy. After the
// copy is damaged, the load reads the defaults again and keeps the damaged text at BrokenCopyPath.
TEST(AudioFileTest, AMissingOrDamagedUserFileIsRepairedFromTheDefaultsAndTheDamageKept) {
    test::TempDir dir;
    const AudioFile file(dir / "AudioFile.json", testing::ShippedDefaultData() / "AudioFile.json");
    EXPECT_EQ(MusicStylesFrom(file.LoadDevice()["AudioLightInfo"]).names[0], "第一组");
    EXPECT_TRUE(ReadJsonValue(dir / "AudioFile.json").isObject()) << "the user's copy is written";

    test::WriteText(dir / "AudioFile.json", "{ not json");
    EXPECT_EQ(MusicStylesFrom(file.LoadDevice()["AudioLightInfo"]).colours[0][2], 9);
    EXPECT_EQ(test::ReadText(BrokenCopyPath(dir / "AudioFile.json")), "{ not json");
}

// --- The level bars ----------------------------------------------------------------

TEST(AudioRecordTest, BarsAreClippedToTheControlAndTwoPixelsApart) {
    ui::testing::HeadlessUi ui;
    CAudioRecordUI bars;
    bars.SetTextColor(0xFF00FF00);
    bars.SetPos({10, 20, 16, 120}, false);  // room for bars 0, 1, 2
    // Bar i starts at x = 10 + 2i and is one pixel wide. Bar 3 would start at 16, the right edge,
    // so it is not drawn. 4096 reaches from y = 70, half of the 100-pixel height, so 8192 is full
    // scale; kMax is clipped to the full height.
    const std::array<int32_t, 4> levels{kMax, -5, 4096, 8192};
    bars.SetLevels(levels);
    ui::testing::RecordingCanvas canvas;
    bars.PaintText(canvas);
    const auto fills = canvas.Of(ui::testing::DrawCall::Kind::Fill);
    ASSERT_EQ(fills.size(), 2u) << "the negative level draws nothing, the fourth is outside";
    EXPECT_EQ(fills[0].rect, (ui::Rect{10, 20, 11, 120})) << "a huge level fills the height";
    EXPECT_EQ(fills[1].rect, (ui::Rect{14, 70, 15, 120}));
    EXPECT_EQ(fills[1].color, 0xFF00FF00u);
}

// --- What the companion is told ----------------------------------------------------

class RecordingEndpoint : public ipc::IpcEndpoint {
public:
    bool OnBus() const override { return true; }
    void SetTarget(loop::MessageLoop*, loop::TargetId) override {}
    bool NotifyLightOwner(int32_t, int32_t) override { return true; }
    bool SendToAudioWindow(int32_t item, int32_t value) override {
        items.emplace_back(item, value);
        return true;
    }
    bool SendCopyData(uint32_t kind, std::span<const uint8_t> data) override {
        copies.emplace_back(kind, std::vector<uint8_t>(data.begin(), data.end()));
        return true;
    }
    std::vector<std::pair<int32_t, int32_t>> items;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> copies;
};

// Starts always succeed. Tests set running by hand to mimic the companion exiting by itself.
class FakeCompanion : public audio::ICompanionProcess {
public:
    bool Start(const std::array<int, 3>& colour) override {
        ++starts;
        started = colour;
        running = true;
        return true;
    }
    void Stop() override { running = false; }
    bool Running() override { return running; }
    bool running = false;
    int starts = 0;
    std::array<int, 3> started{};
};

// Records the spectrum and level inputs the link forwards, so tests can count them.
class SpectrumKeyboard : public COvantisUSBDevice {
public:
    explicit SpectrumKeyboard(hid::Backend& backend) : COvantisUSBDevice(backend) {}
    void AudioSpectrumInput(std::span<const int32_t> values) override {
        spectra.emplace_back(values.begin(), values.end());
    }
    void AudioLevelsInput(std::span<const int32_t> values) override {
        levels.emplace_back(values.begin(), values.end());
    }
    std::vector<std::vector<int32_t>> spectra;
    std::vector<std::vector<int32_t>> levels;
};

class MusicLinkTest : public ::testing::Test {
protected:
    // Each call builds a fresh link on the same user file, so a later link reads what an earlier
    // one saved.
    MusicLink Link() {
        return MusicLink(
            &endpoint, &companion,
            AudioFile(dir / "AudioFile.json", testing::ShippedDefaultData() / "AudioFile.json"));
    }

    test::TempDir dir;
    RecordingEndpoint endpoint;
    FakeCompanion companion;
    NoDevices hub;
    // hub is declared before backend, so it exists when the backend is built from it.
    hid::VirtualBackend backend{hub};
};

TEST_F(MusicLinkTest, EveryThirdFrameReachesTheKeyboardAndEveryFrameTheBars) {
    MusicLink link = Link();
    SpectrumKeyboard keyboard(backend);
    ui::testing::HeadlessUi ui;
    CAudioRecordUI bars;
    // Seven frames of n * 100: the bars take every frame, and the keyboard gets a 500-value
    // spectrum after frames 3 and 6. Each step is 100, so the first mean is 100.
    for (int n = 0; n < 7; ++n) {
        const Levels frame = Filled(n * 100);
        link.OnLevels(frame, &keyboard, &bars);
        EXPECT_EQ(bars.Levels()[499], n * 100);
    }
    ASSERT_EQ(keyboard.spectra.size(), 2u);
    EXPECT_EQ(keyboard.spectra[0].size(), 500u);
    EXPECT_EQ(keyboard.spectra[0][0], 100);
    const std::array<int32_t, 6> values{1, 2, 3, 4, 5, 6};
    // OnValues passes the six values to AudioLevelsInput unchanged.
    link.OnValues(values, &keyboard);
    ASSERT_EQ(keyboard.levels.size(), 1u);
    EXPECT_EQ(keyboard.levels[0], (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MusicLinkTest, TheCompanionRunsWithTheMusicEffectAndIsToldWhileItRuns) {
    MusicLink link = Link();
    link.Load();
    // Before music is in use nothing is sent, not even for a slider change.
    link.OnColourSlider(0, 77);
    EXPECT_TRUE(endpoint.items.empty()) << "nobody to tell before the companion runs";
    EXPECT_TRUE(endpoint.copies.empty());

    link.SetMusicInUse(true);
    EXPECT_TRUE(companion.running);
    EXPECT_EQ(companion.started, (std::array<int, 3>{0, 6, 9})) << "the selected style's colour";
    companion.running = false;  // it ended by itself: no sound server
    // The companion reports not running, yet a second SetMusicInUse(true) leaves starts at 1.
    link.SetMusicInUse(true);
    EXPECT_EQ(companion.starts, 1) << "not started again and again";
    companion.running = true;

    // Slider 2 at 200 sends item 8 with value 200. Selecting style 1 then sends one kAudioColour
    // copy starting with 9.
    link.OnColourSlider(2, 200);
    EXPECT_EQ(endpoint.items, (std::vector<std::pair<int32_t, int32_t>>{{8, 200}}));
    MusicStyleSet styles = link.Styles();
    styles.selected = 1;
    link.TakeStyles(styles);
    ASSERT_EQ(endpoint.copies.size(), 1u);
    EXPECT_EQ(endpoint.copies[0].first, ipc::copy_kind::kAudioColour);
    EXPECT_EQ(endpoint.copies[0].second.at(0), 9);

    link.SetMusicInUse(false);
    EXPECT_FALSE(companion.running);
    link.SetMusicInUse(true);
    endpoint.items.clear();
    // Shutdown sends items 2, 4 and 5 each with 0 and stops the companion.
    link.Shutdown();
    EXPECT_EQ(endpoint.items, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {4, 0}, {5, 0}}));
    EXPECT_FALSE(companion.running);
}

TEST_F(MusicLinkTest, StylesTakenFromTheWindowSurviveARestartAndAResetBringsTheDefaults) {
    {
        MusicLink link = Link();
        link.Load();
        MusicStyleSet styles = link.Styles();
        styles.names[3] = "Party";
        styles.colours[3] = {1, 2, 3};
        styles.selected = 3;
        link.TakeStyles(styles);
    }
    MusicLink again = Link();
    again.Load();
    EXPECT_EQ(again.Styles().names[3], "Party");
    EXPECT_EQ(again.Styles().selected, 3);
    EXPECT_EQ(again.Styles().colours[3], (std::array<uint8_t, 3>{1, 2, 3}));

    // Reset brings back the default name and is saved, since a new link then reads style 0 as
    // selected.
    again.Reset();
    EXPECT_EQ(again.Styles().names[3], "第四组");
    MusicLink afterReset = Link();
    afterReset.Load();
    EXPECT_EQ(afterReset.Styles().selected, 0);
}

}  // namespace
}  // namespace halvorn
