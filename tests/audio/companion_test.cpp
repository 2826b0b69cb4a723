// The audio companion against a sound server of the test's own: a
// PulseAudio server with one null output (nothing is heard), tones played
// into it with sox and paplay, and the companion's data copies received by
// the test as the program would receive them, on a private session bus.
// The keyboard case hands the frames on as the main window does and reads
// the frames the emulated keyboard was streamed.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/music_link.h"
#include "models/keyboard_device.h"
#include "profile/music_styles.h"
#include "tests/dbus/dbus_support.h"
#include "tests/support/keyboard_page.h"
#include "tests/support/sound_server.h"
#include "tools/audio_record/level_analyser.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using audio_record::IndexOf;
using audio_record::LevelFrame;
using ipc::dbus_test::Program;
using ipc::dbus_test::Received;
using ipc::dbus_test::Recorder;

// Name of the null sink loaded in SetUp; paplay plays into it and it is made the default sink.
constexpr const char* kSink = "halvorn_test";

LevelFrame FrameOf(const Received& r) {
    // Value-initialised, so a payload shorter than a frame leaves the remaining bins zero. A
    // longer payload is cut to sizeof frame bytes.
    LevelFrame frame{};
    std::memcpy(frame.data(), r.data.data(), std::min(r.data.size(), sizeof frame));
    return frame;
}

int PeakOf(const LevelFrame& frame) {
    // Bin index of the loudest level; on a tie max_element gives the first, lowest bin.
    return static_cast<int>(std::max_element(frame.begin(), frame.end()) - frame.begin());
}

class CompanionTest : public testing::KeyboardPageTest {
protected:
    void SetUp() override {
        // Both skips come before anything is started, so TearDown's resets run on empty members.
        ipc::dbus_test::App();
        if (const std::string tool = testing::SoundServer::Missing(); !tool.empty()) {
            GTEST_SKIP() << tool << " is not installed: the audio tier needs pulseaudio, paplay "
                         << "(pulseaudio-utils) and sox";
        }
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "no private bus: run under dbus-run-session (ctest does)";
        }
        KeyboardPageTest::SetUp();
        // A 48 kHz null sink, with the server suspending idle sinks after one second.
        ASSERT_TRUE(sound_.Start({QString("module-null-sink sink_name=%1 rate=48000").arg(kSink),
                                  "module-suspend-on-idle timeout=1"}))
            << "the sound server did not start";
        ASSERT_TRUE(sound_.Pactl({"set-default-sink", kSink}));
        loop_ = std::make_unique<loop::QtMessageLoop>();
        recorder_ = std::make_unique<Recorder>(*loop_);
        ipc::Instance instance = ipc::AcquireInstance();
        // The test's endpoint must be the first instance, holding the name the companion sends to.
        // Its target is the recorder, so every message lands in recorder_->received.
        ASSERT_EQ(instance.role, ipc::Role::kFirst);
        endpoint_ = std::move(instance.endpoint);
        endpoint_->SetTarget(loop_.get(), recorder_->id);
    }

    void TearDown() override {
        // The companion goes first, while the endpoint it talks to still exists. The endpoint's
        // target is cleared before the recorder and loop it points at are destroyed.
        companion_.reset();
        if (endpoint_) endpoint_->SetTarget(nullptr, 0);
        endpoint_.reset();
        recorder_.reset();
        loop_.reset();
    }

    QProcessEnvironment Environment() const { return sound_.Environment(); }

    QString Tone(const QString& name, const QStringList& synth) const {
        return sound_.Tone(name, synth);
    }

    void StartCompanion() {
        // The companion binary comes from HALVORN_AUDIO_RECORD and runs with the sound server's
        // environment, so it listens to this test's server.
        companion_.emplace(QString::fromUtf8(std::getenv("HALVORN_AUDIO_RECORD")),
                           QStringList{"--colour", "9,9,9"}, Environment());
    }

    std::unique_ptr<Program> Play(const QString& file) {
        return std::make_unique<Program>("paplay", QStringList{"--device", kSink, file},
                                         Environment());
    }

    std::vector<LevelFrame> Frames() const {
        std::vector<LevelFrame> frames;
        for (const Received& r : recorder_->received) {
            // Only copy-data messages of kind 1 are level frames; kind 2 messages are the values
            // the keyboard case passes to OnValues.
            if (r.message == ipc::kCopyDataMessage && r.kind == 1) frames.push_back(FrameOf(r));
        }
        return frames;
    }

    // Turns the bus loop until `condition`, within the bus tests' bound.
    bool RunUntil(std::function<bool()> condition) {
        return recorder_->RunUntil(std::move(condition));
    }

    testing::SoundServer sound_;
    std::optional<Program> companion_;
    std::unique_ptr<loop::QtMessageLoop> loop_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<ipc::IpcEndpoint> endpoint_;
};

TEST_F(CompanionTest, FramesPeakAtTheToneMoveWithItAndFallToTheFloorWhenItStops) {
    StartCompanion();
    // Silence first: nothing may come while nothing plays.
    const auto silentEnd = loop_->NowMs() + 2000;
    RunUntil([&] { return loop_->NowMs() >= silentEnd; });
    EXPECT_TRUE(Frames().empty()) << "frames were sent while nothing played";

    const auto low = Play(Tone("low", {"1.5", "sine", "440"}));
    ASSERT_TRUE(RunUntil([&] {
        const auto frames = Frames();
        // The last frame must peak within two bins of IndexOf(440), and that bin must exceed 6000,
        // so a faint stray peak does not count.
        return !frames.empty() && std::abs(PeakOf(frames.back()) - IndexOf(440)) <= 2 &&
               frames.back()[static_cast<std::size_t>(PeakOf(frames.back()))] > 6000;
    })) << "no frame peaked at 440 Hz";
    ASSERT_TRUE(RunUntil([&] { return low->Finished(); }));

    // Counted first, so a late 440 Hz frame that arrives before the new tone's frames cannot pass
    // the next check.
    const std::size_t before = Frames().size();
    const auto high = Play(Tone("high", {"1.5", "sine", "2500"}));
    ASSERT_TRUE(RunUntil([&] {
        const auto frames = Frames();
        return frames.size() > before && std::abs(PeakOf(frames.back()) - IndexOf(2500)) <= 2;
    })) << "the peak did not move to 2500 Hz";
    ASSERT_TRUE(RunUntil([&] { return high->Finished(); }));

    // After the tone: the bars fall to the floor, and then nothing more comes.
    ASSERT_TRUE(RunUntil([&] {
        const auto frames = Frames();
        return !frames.empty() && audio_record::IsFloor(frames.back());
    })) << "the levels did not fall to the floor";
    // Once a floor frame has come, another 1.5 s must pass with no frame added.
    const std::size_t atFloor = Frames().size();
    const auto quietEnd = loop_->NowMs() + 1500;
    RunUntil([&] { return loop_->NowMs() >= quietEnd; });
    EXPECT_EQ(Frames().size(), atFloor) << "frames kept coming after the floor";
}

TEST_F(CompanionTest, TheKeyboardsStreamedFramesFollowTheMusic) {
    Connect();
    ASSERT_TRUE(device->ShowFunctionTab("deng_Op_tab"));
    AudioFile file(data.Path() / "AudioFile.json",
                   testing::ShippedDefaultData() / "AudioFile.json");
    MusicLink link(nullptr, nullptr, file);
    StartCompanion();
    // Bass that swells and fades four times a second: the bands see change.
    const QString song = Tone("song", {"6", "sine", "90", "tremolo", "4", "100"});
    // Each effect is set with light 4 and speed 0 before the song plays. Clearing received keeps
    // the first pass's messages out of the second.
    for (const int effect : {29, 30}) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        LightModeRecord record = device->GetLightInfo();
        record.selectItem = static_cast<uint8_t>(effect);
        record.light = 4;
        record.speed = 0;
        device->SetLightInfo(record);
        recorder_->received.clear();
        const auto player = Play(song);
        std::vector<std::vector<uint8_t>> streamed;
        std::size_t handled = 0;
        ASSERT_TRUE(RunUntil([&] {
            // `handled` counts the messages already passed to the link, so each reaches OnLevels
            // or OnValues once across polls. The payload is read as int32 values, and trailing
            // bytes short of four are dropped.
            for (; handled < recorder_->received.size(); ++handled) {
                const Received& r = recorder_->received[handled];
                const auto* values = reinterpret_cast<const int32_t*>(r.data.data());
                const std::span<const int32_t> span(values, r.data.size() / sizeof(int32_t));
                if (r.kind == 1) link.OnLevels(span, device, nullptr);
                if (r.kind == 2) link.OnValues(span, device);
            }
            device->RefreshLightFrame();
            const auto frame = kb.Firmware([](auto& fw) { return fw.LightFrame(); });
            // Only frames that differ from the previous one are kept. Six distinct frames mean the
            // lighting changed at least five times while the song played.
            if (streamed.empty() || streamed.back() != frame) streamed.push_back(frame);
            return streamed.size() >= 6;
        })) << "the streamed frames did not change with the music";
        EXPECT_TRUE(RunUntil([&] { return player->Finished(); }));
    }
}

TEST_F(CompanionTest, ItEndsWhenTheProgramGoesAway) {
    StartCompanion();
    recorder_->Settle();
    ASSERT_FALSE(companion_->Finished());
    // Clearing the target before reset; dropping the endpoint releases its bus name, and the
    // companion must then exit with status 0.
    endpoint_->SetTarget(nullptr, 0);
    endpoint_.reset();  // the name goes with it
    EXPECT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(0)) << companion_->Err();
}

TEST_F(CompanionTest, WithoutASoundServerItSaysSoOnceAndEnds) {
    QProcessEnvironment environment = Environment();
    // Points PULSE_SERVER at a socket path in the server's folder that nothing serves.
    environment.insert("PULSE_SERVER", "unix:" + sound_.Folder() + "/nobody-here");
    companion_.emplace(QString::fromUtf8(std::getenv("HALVORN_AUDIO_RECORD")), QStringList{},
                       environment);
    ASSERT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(2));
    const std::string err = companion_->Err();
    EXPECT_NE(err.find("no sound server"), std::string::npos) << err;
    // Exactly one newline in stderr: the message is printed once, not retried.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(CompanionTest, ItEndsWhenItsSessionBusGoesAway) {
    // A second bus of the test's own, with an instance on it for the
    // companion to serve; then the bus ends under both.
    QProcess bus;
    // --print-address makes the daemon's first output line the bus address read below.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(5000)) << "no dbus-daemon";
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    ipc::EndpointOptions options;
    options.busAddress = address.toStdString();
    // A lock directory apart from the default lets this second instance also come out kFirst while
    // endpoint_ is still held.
    options.lockDirectory = sound_.Folder().toStdString();
    ipc::Instance other = ipc::AcquireInstance(options);
    ASSERT_EQ(other.role, ipc::Role::kFirst);
    ASSERT_TRUE(other.endpoint && other.endpoint->OnBus());
    QProcessEnvironment environment = Environment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    companion_.emplace(QString::fromUtf8(std::getenv("HALVORN_AUDIO_RECORD")), QStringList{},
                       environment);
    recorder_->Settle();
    ASSERT_FALSE(companion_->Finished()) << companion_->Err();
    // Ending the daemon takes the bus from under both the companion and `other`; the companion
    // must then leave with status 0.
    bus.terminate();
    ASSERT_TRUE(bus.waitForFinished(5000));
    EXPECT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(0)) << companion_->Err();
}

}  // namespace
}  // namespace halvorn
