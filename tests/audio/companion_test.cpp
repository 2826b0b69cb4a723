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
#include "tools/audio_record/level_analyser.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using audio_record::IndexOf;
using audio_record::LevelFrame;
using ipc::dbus_test::Program;
using ipc::dbus_test::Received;
using ipc::dbus_test::Recorder;

constexpr const char* kSink = "halvorn_test";

std::string Missing() {
    for (const char* tool : {"pulseaudio", "paplay", "sox"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return tool;
    }
    return {};
}

LevelFrame FrameOf(const Received& r) {
    LevelFrame frame{};
    std::memcpy(frame.data(), r.data.data(), std::min(r.data.size(), sizeof frame));
    return frame;
}

int PeakOf(const LevelFrame& frame) {
    return static_cast<int>(std::max_element(frame.begin(), frame.end()) - frame.begin());
}

class CompanionTest : public testing::KeyboardPageTest {
protected:
    void SetUp() override {
        ipc::dbus_test::App();
        if (const std::string tool = Missing(); !tool.empty()) {
            GTEST_SKIP() << tool << " is not installed: the audio tier needs pulseaudio, paplay "
                         << "(pulseaudio-utils) and sox";
        }
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "no private bus: run under dbus-run-session (ctest does)";
        }
        KeyboardPageTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        socket_ = folder_.path() + "/native";
        server_.emplace(
            "pulseaudio",
            QStringList{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--system=false", "--log-target=stderr", "-L",
                        QString("module-null-sink sink_name=%1 rate=48000").arg(kSink), "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=" + socket_, "-L",
                        "module-suspend-on-idle timeout=1"},
            Environment());
        ASSERT_TRUE(WaitFor([this] { return Pactl({"info"}); }, 10s))
            << "the sound server did not start";
        ASSERT_TRUE(Pactl({"set-default-sink", kSink}));
        loop_ = std::make_unique<loop::QtMessageLoop>();
        recorder_ = std::make_unique<Recorder>(*loop_);
        ipc::Instance instance = ipc::AcquireInstance();
        ASSERT_EQ(instance.role, ipc::Role::kFirst);
        endpoint_ = std::move(instance.endpoint);
        endpoint_->SetTarget(loop_.get(), recorder_->id);
    }

    void TearDown() override {
        companion_.reset();
        if (endpoint_) endpoint_->SetTarget(nullptr, 0);
        endpoint_.reset();
        recorder_.reset();
        loop_.reset();
        server_.reset();
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", "unix:" + socket_);
        environment.insert("PULSE_RUNTIME_PATH", folder_.path());
        environment.insert("HOME", folder_.path());
        return environment;
    }

    bool Pactl(const QStringList& arguments) const {
        QProcess pactl;
        pactl.setProcessEnvironment(Environment());
        pactl.start("pactl", arguments);
        return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
               pactl.exitCode() == 0;
    }

    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // A sound file of `seconds` of sox `synth` arguments, 48 kHz mono.
    QString Tone(const QString& name, const QStringList& synth) const {
        const QString path = folder_.path() + "/" + name + ".wav";
        QProcess sox;
        sox.start("sox",
                  QStringList{"-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth"} + synth);
        EXPECT_TRUE(sox.waitForFinished(10000) && sox.exitCode() == 0)
            << sox.readAllStandardError().toStdString();
        return path;
    }

    void StartCompanion() {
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
            if (r.message == ipc::kCopyDataMessage && r.kind == 1) frames.push_back(FrameOf(r));
        }
        return frames;
    }

    // Turns the bus loop until `condition`, within the bus tests' bound.
    bool RunUntil(std::function<bool()> condition) {
        return recorder_->RunUntil(std::move(condition));
    }

    QTemporaryDir folder_;
    QString socket_;
    std::optional<Program> server_;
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
        return !frames.empty() && std::abs(PeakOf(frames.back()) - IndexOf(440)) <= 2 &&
               frames.back()[static_cast<std::size_t>(PeakOf(frames.back()))] > 6000;
    })) << "no frame peaked at 440 Hz";
    ASSERT_TRUE(RunUntil([&] { return low->Finished(); }));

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
            for (; handled < recorder_->received.size(); ++handled) {
                const Received& r = recorder_->received[handled];
                const auto* values = reinterpret_cast<const int32_t*>(r.data.data());
                const std::span<const int32_t> span(values, r.data.size() / sizeof(int32_t));
                if (r.kind == 1) link.OnLevels(span, device, nullptr);
                if (r.kind == 2) link.OnValues(span, device);
            }
            device->RefreshLightFrame();
            const auto frame = kb.Firmware([](auto& fw) { return fw.LightFrame(); });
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
    endpoint_->SetTarget(nullptr, 0);
    endpoint_.reset();  // the name goes with it
    EXPECT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(0)) << companion_->Err();
}

TEST_F(CompanionTest, WithoutASoundServerItSaysSoOnceAndEnds) {
    QProcessEnvironment environment = Environment();
    environment.insert("PULSE_SERVER", "unix:" + folder_.path() + "/nobody-here");
    companion_.emplace(QString::fromUtf8(std::getenv("HALVORN_AUDIO_RECORD")), QStringList{},
                       environment);
    ASSERT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(2));
    const std::string err = companion_->Err();
    EXPECT_NE(err.find("no sound server"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(CompanionTest, ItEndsWhenItsSessionBusGoesAway) {
    // A second bus of the test's own, with an instance on it for the
    // companion to serve; then the bus ends under both.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(5000)) << "no dbus-daemon";
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    ipc::EndpointOptions options;
    options.busAddress = address.toStdString();
    options.lockDirectory = folder_.path().toStdString();
    ipc::Instance other = ipc::AcquireInstance(options);
    ASSERT_EQ(other.role, ipc::Role::kFirst);
    ASSERT_TRUE(other.endpoint && other.endpoint->OnBus());
    QProcessEnvironment environment = Environment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    companion_.emplace(QString::fromUtf8(std::getenv("HALVORN_AUDIO_RECORD")), QStringList{},
                       environment);
    recorder_->Settle();
    ASSERT_FALSE(companion_->Finished()) << companion_->Err();
    bus.terminate();
    ASSERT_TRUE(bus.waitForFinished(5000));
    EXPECT_TRUE(RunUntil([&] { return companion_->Finished(); }));
    EXPECT_TRUE(companion_->ExitedWith(0)) << companion_->Err();
}

}  // namespace
}  // namespace halvorn
