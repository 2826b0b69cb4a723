// The headset audio library against a sound server of the test's own with a
// virtual headset: a null sink and a microphone carrying the headset's USB
// vendor and product. The microphone hears what the test plays into its
// feed; what the headset plays is recorded from the sink's monitor.

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "panels/audio/attach_headset_audio.h"
#include "panels/audio/audio_link.h"
#include "panels/audio/audio_values.h"
#include "tests/dbus/dbus_support.h"
#include "tests/support/sound_server.h"

namespace halvorn {
namespace {

using namespace std::chrono_literals;
using headset_audio::AudioLink;
using headset_audio::Channel;
using headset_audio::Endpoint;
using testing::SoundServer;

// "headset" is the sink the library should find by its vendor and product. What is played into the
// mono sink microphone_feed comes out of the source headset_microphone, remapped from that sink's
// monitor with the same ids.
const QStringList kVirtualHeadset{
    "module-null-sink sink_name=headset rate=48000 sink_properties='device.vendor.id=2b54 "
    "device.product.id=1d07 device.description=Headset'",
    "module-null-sink sink_name=microphone_feed rate=48000 channels=1",
    "module-remap-source source_name=headset_microphone master=microphone_feed.monitor "
    "channels=1 source_properties='device.vendor.id=2B54 device.product.id=1D07 "
    "device.description=Headset_microphone'"};

constexpr int kRate = 48000;

double RmsDb(const std::vector<int16_t>& samples) {
    // Mean square in dB: an RMS of 1000 gives 10·log10(1e6) = 60 dB, the threshold the tests use
    // for "sound arrived". An empty vector divides by 1 and gives about -90 dB through the 1e-9
    // term.
    double sum = 0;
    for (const int16_t s : samples) sum += static_cast<double>(s) * s;
    return 10.0 *
           std::log10(sum / static_cast<double>(std::max<std::size_t>(samples.size(), 1)) + 1e-9);
}

// The power at `frequency` (Goertzel).
double PowerAt(const std::vector<int16_t>& samples, double frequency) {
    // Phase step per sample: 440 Hz at 48000 Hz is about 0.0576 radians. The result is the squared
    // magnitude at that frequency, and the tests only compare it with another frequency's value.
    const double w = 2.0 * std::numbers::pi * frequency / kRate;
    double s1 = 0;
    double s2 = 0;
    for (const int16_t x : samples) {
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
}

// The middle half of the part that carries sound.
std::vector<int16_t> Steady(const std::vector<int16_t>& samples) {
    std::size_t first = 0;
    std::size_t last = samples.size();
    while (first < last && std::abs(samples[first]) < 64) ++first;
    while (last > first && std::abs(samples[last - 1]) < 64) --last;
    const std::size_t quarter = (last - first) / 4;
    return {samples.begin() + static_cast<std::ptrdiff_t>(first + quarter),
            samples.begin() + static_cast<std::ptrdiff_t>(last - quarter)};
}

class HeadsetAudioLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ipc::dbus_test::App();
        if (const std::string tool = SoundServer::Missing(); !tool.empty()) {
            GTEST_SKIP() << tool << " is not installed: the audio tier needs pulseaudio, "
                         << "pulseaudio-utils and sox";
        }
        // Unlike the companion test, this one needs no private bus.
        ASSERT_TRUE(server.Start(kVirtualHeadset)) << "the sound server did not start";
        server.Export();
        // Set before Load, so the library is created with the server's folder as its config home.
        setenv("XDG_CONFIG_HOME", server.Folder().toUtf8().constData(), 1);
        Load();
    }

    void Load() {
        // Also called within a test after link and library are reset, to model the program
        // starting again.
        library = audio::LoadAudioConf({HALVORN_AUDIO_CONF_PATH});
        ASSERT_NE(library, nullptr) << "the audio library did not load";
        link = std::make_unique<AudioLink>(library.get());
        // Start has to find the virtual headset by the properties in kVirtualHeadset.
        ASSERT_TRUE(link->Start()) << "the virtual headset was not found";
    }

    void TearDown() override {
        // The link is made from library.get(), so it goes before the library.
        link.reset();
        library.reset();
    }

    std::string Modules() const { return server.Pactl({"list", "short", "modules"}).value_or(""); }
    std::string Info() const { return server.Pactl({"info"}).value_or(""); }

    // What `device` records while `during` runs.
    std::vector<int16_t> Record(const QString& device, const std::function<void()>& during) {
        const QString file = server.Folder() + "/recorded.raw";
        QProcess parec;
        parec.setProcessEnvironment(server.Environment());
        parec.setStandardOutputFile(file);
        // Mono signed 16-bit little-endian at 48 kHz, the layout the sample conversion below
        // assumes.
        parec.start("parec", {"--device", device, "--raw", "--format=s16le", "--channels=1",
                              "--rate=48000", "--latency-msec=20"});
        EXPECT_TRUE(parec.waitForStarted(5000));
        // The 300 ms lead lets parec run before `during` plays; the 200 ms tail catches the
        // sound's end.
        std::this_thread::sleep_for(300ms);
        during();
        std::this_thread::sleep_for(200ms);
        parec.terminate();
        parec.waitForFinished(5000);
        std::ifstream in(file.toStdString(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        // Two bytes per sample; an odd trailing byte is dropped.
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    // Plays a tone to `device` (empty: the default output) and waits for its end.
    void Play(const QString& tone, const QString& device = {}) {
        QProcess paplay;
        paplay.setProcessEnvironment(server.Environment());
        QStringList arguments{tone};
        if (!device.isEmpty()) arguments = QStringList{"--device", device, tone};
        paplay.start("paplay", arguments);
        // Blocks until paplay ends, at most ten seconds.
        EXPECT_TRUE(paplay.waitForFinished(10000));
    }

    double HeadsetLevelOf(const QString& tone) {
        // Plays to the default output while recording the headset's monitor, so the sound passes
        // through whatever the default sink is, such as the equaliser sink.
        return RmsDb(Steady(Record("headset.monitor", [&] { Play(tone); })));
    }

    bool WaitForModules(const std::string& part) {
        // Polls the module list for up to five seconds.
        return SoundServer::WaitFor([&] { return Modules().find(part) != std::string::npos; }, 5s);
    }

    SoundServer server;
    std::unique_ptr<audio::IAudioConf> library;
    std::unique_ptr<AudioLink> link;
};

TEST_F(HeadsetAudioLibraryTest, MicrophoneMuteAndLevelAreTheSourcesOwn) {
    ASSERT_TRUE(link->WriteScalar(Endpoint::kInput, L"VolumeScalarControl",
                                  headset_audio::LevelToScalar(57), Channel::kAll));
    EXPECT_NE(server.Pactl({"get-source-volume", "headset_microphone"}).value_or("").find("57%"),
              std::string::npos);
    EXPECT_EQ(headset_audio::LevelFromText(
                  link->Read(Endpoint::kInput, L"VolumeScalarControl").value_or(L"")),
              57);
    // Another program's change is what the library reads.
    ASSERT_TRUE(server.Pactl({"set-source-volume", "headset_microphone", "53%"}));
    EXPECT_EQ(headset_audio::LevelFromText(
                  link->Read(Endpoint::kInput, L"VolumeScalarControl").value_or(L"")),
              53);

    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"MuteControl", 1));
    EXPECT_NE(server.Pactl({"get-source-mute", "headset_microphone"}).value_or("").find("yes"),
              std::string::npos);
    EXPECT_EQ(link->Read(Endpoint::kInput, L"MuteControl"), L"1");
    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"MuteControl", 0));
    EXPECT_EQ(link->Read(Endpoint::kInput, L"MuteControl"), L"0");
    // Bad values are refused.
    EXPECT_FALSE(link->WriteInt(Endpoint::kInput, L"MuteControl", 2));
    EXPECT_FALSE(link->WriteScalar(Endpoint::kInput, L"VolumeScalarControl", 1.5F, Channel::kAll));
    EXPECT_FALSE(link->Read(Endpoint::kInput, L"NoSuchProperty"));
}

TEST_F(HeadsetAudioLibraryTest, MonitoringIsALoopbackAtTheChosenLevel) {
    ASSERT_TRUE(
        link->WriteScalar(Endpoint::kInput, L"AAVolumeScalarControl", 0.3F, Channel::kFirst));
    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"AAMuteControl", 0));
    // Unmuting the monitor loads a loopback from the microphone to the headset; its sink-input
    // volume follows the scalar, 0.3 showing as 30% and 0.64 as 64%.
    EXPECT_NE(Modules().find("module-loopback\tsource=headset_microphone sink=headset"),
              std::string::npos)
        << Modules();
    EXPECT_EQ(link->Read(Endpoint::kInput, L"AAMuteControl"), L"0");
    auto inputs = [&] { return server.Pactl({"list", "sink-inputs"}).value_or(""); };
    EXPECT_NE(inputs().find("30%"), std::string::npos) << inputs();
    ASSERT_TRUE(
        link->WriteScalar(Endpoint::kInput, L"AAVolumeScalarControl", 0.64F, Channel::kFirst));
    EXPECT_NE(inputs().find("64%"), std::string::npos) << inputs();
    EXPECT_EQ(headset_audio::LevelFromText(
                  link->Read(Endpoint::kInput, L"AAVolumeScalarControl").value_or(L"")),
              64);

    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"AAMuteControl", 1));
    // Muting again unloads the loopback.
    EXPECT_EQ(Modules().find("module-loopback"), std::string::npos) << Modules();
    EXPECT_EQ(link->Read(Endpoint::kInput, L"AAMuteControl"), L"1");
}

TEST_F(HeadsetAudioLibraryTest, TheEqualiserShapesWhatTheHeadsetPlays) {
    // Preset 5, flat: the switch and ten zeros, as the page writes them.
    const headset_audio::Bands flat = *headset_audio::PresetBands(5);
    ASSERT_TRUE(link->WriteInt(Endpoint::kOutput, L"Enable_EQ_GFX", 1));
    for (int i = 0; i < 10; ++i) {
        const std::wstring name = L"EQ_Slider" + std::to_wstring(i + 1);
        ASSERT_TRUE(
            link->WriteInt(Endpoint::kOutput, name.c_str(), flat[static_cast<std::size_t>(i)]));
    }
    ASSERT_TRUE(WaitForModules("plugin=triple_para_1204")) << Modules();
    // With the equaliser on, the default sink becomes the equaliser sink, so HeadsetLevelOf plays
    // through the filter.
    EXPECT_NE(Info().find("Default Sink: halvorn_equaliser_"), std::string::npos) << Info();

    const QString kilo = server.Tone("1k", {"1.5", "sine", "1000", "vol", "0.3"});
    const QString hundred = server.Tone("100", {"1.5", "sine", "100", "vol", "0.3"});
    const double kiloFlat = HeadsetLevelOf(kilo);
    const double hundredFlat = HeadsetLevelOf(hundred);
    ASSERT_GT(kiloFlat, 60.0) << "the tone did not reach the headset";

    ASSERT_TRUE(link->WriteInt(Endpoint::kOutput, L"EQ_Slider6", -12));
    // Slider 6 at -12 must appear in the module arguments beside 1000 before the cut is measured.
    ASSERT_TRUE(WaitForModules(",-12,1000,1,")) << Modules();
    EXPECT_EQ(link->Read(Endpoint::kOutput, L"EQ_Slider6"), L"-12");
    const double kiloCut = HeadsetLevelOf(kilo);
    const double hundredCut = HeadsetLevelOf(hundred);
    // The 1 kHz tone must drop by 10 dB or more, while the 100 Hz tone stays within 1 dB.
    EXPECT_GE(kiloFlat - kiloCut, 10.0) << kiloFlat << " " << kiloCut;
    EXPECT_NEAR(hundredCut, hundredFlat, 1.0);

    // Off: the headset is the output again, unfiltered.
    ASSERT_TRUE(link->WriteInt(Endpoint::kOutput, L"Enable_EQ_GFX", 0));
    // Switched off, the ladspa sink is gone, the headset is the default again, and 1 kHz is back
    // within 1 dB of the flat level.
    EXPECT_EQ(Modules().find("module-ladspa-sink"), std::string::npos) << Modules();
    EXPECT_NE(Info().find("Default Sink: headset"), std::string::npos) << Info();
    EXPECT_NEAR(HeadsetLevelOf(kilo), kiloFlat, 1.0);
}

TEST_F(HeadsetAudioLibraryTest, TheVoiceEffectChangesWhatProgramsRecord) {
    const QString tone = server.Tone("voice", {"2", "sine", "440", "vol", "0.3"});
    auto recordDefault = [&] {
        return Steady(Record("@DEFAULT_SOURCE@", [&] { Play(tone, "microphone_feed"); }));
    };
    const std::vector<int16_t> plain = recordDefault();
    ASSERT_GT(RmsDb(plain), 60.0) << "the tone did not reach the microphone";
    // Unprocessed, the 440 Hz tone carries over ten times the power at 660 Hz; selection 0 must
    // reverse that ratio.
    EXPECT_GT(PowerAt(plain, 440), 10 * PowerAt(plain, 660));

    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"MagicVoice_Selection", 0));  // higher
    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"Enable_MAGICVOICE", 1));
    EXPECT_NE(Info().find("Default Source: halvorn_voice_microphone"), std::string::npos) << Info();
    const std::vector<int16_t> higher = recordDefault();
    EXPECT_GT(PowerAt(higher, 660), 10 * PowerAt(higher, 440));
    EXPECT_EQ(link->Read(Endpoint::kInput, L"Enable_MAGICVOICE"), L"1");
    // Selection 7 is refused.
    EXPECT_FALSE(link->WriteInt(Endpoint::kInput, L"MagicVoice_Selection", 7));
    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"Enable_MICECHO", 1));
    EXPECT_NE(Modules().find("halvorn_voice_echo"), std::string::npos);

    ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"Enable_MAGICVOICE", 0));
    EXPECT_NE(Info().find("Default Source: headset_microphone"), std::string::npos) << Info();
    const std::vector<int16_t> after = recordDefault();
    EXPECT_GT(PowerAt(after, 440), 10 * PowerAt(after, 660));
    // With the effect off, the default source is the microphone again and the level is within 1 dB
    // of the first recording.
    EXPECT_NEAR(RmsDb(after), RmsDb(plain), 1.0);
}

TEST_F(HeadsetAudioLibraryTest, NothingStaysLoadedAfterUnplugEndOrCrash) {
    // Modules loaded by the library carry halvorn.owner in their arguments; `everything` switches
    // on the equaliser, monitoring and the voice effect so that some are loaded.
    auto ours = [&] { return Modules().find("halvorn.owner") != std::string::npos; };
    auto everything = [&] {
        ASSERT_TRUE(link->WriteInt(Endpoint::kOutput, L"Enable_EQ_GFX", 1));
        ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"AAMuteControl", 0));
        ASSERT_TRUE(link->WriteInt(Endpoint::kInput, L"Enable_MAGICVOICE", 1));
        ASSERT_TRUE(ours());
    };
    // The program ends.
    everything();
    link.reset();
    library.reset();
    // Dropping link and library must unload every such module.
    EXPECT_FALSE(ours()) << Modules();

    // The settings come back with the next start, as the headset keeps them.
    Load();
    EXPECT_TRUE(ours()) << Modules();
    // After a fresh Load the modules and the equaliser switch are back.
    EXPECT_EQ(link->Read(Endpoint::kOutput, L"Enable_EQ_GFX"), L"1");

    // A crash: modules of a process that is gone are found at the next start.
    QProcess gone;
    // A process that has already ended supplies a pid that is no longer running, or 999999 if no
    // id was given.
    gone.start("true");
    gone.waitForFinished(5000);
    const QString marker = QString("sink_properties='halvorn.owner=halvorn-device halvorn.pid=%1'")
                               .arg(gone.processId() > 0 ? gone.processId() : 999999);
    ASSERT_TRUE(server.Pactl({"load-module", "module-null-sink", "sink_name=left_behind", marker}));
    link.reset();
    library.reset();
    // The marked null sink stays loaded after the library is dropped, since it is not this
    // process's module; the next Load must remove it.
    ASSERT_NE(Modules().find("left_behind"), std::string::npos);
    Load();
    EXPECT_EQ(Modules().find("left_behind"), std::string::npos) << Modules();

    // The headset is unplugged: its sink and microphone go.
    everything();
    const std::string modules = Modules();
    for (const char* name : {"sink_name=headset ", "source_name=headset_microphone "}) {
        const auto at = modules.find(name);
        ASSERT_NE(at, std::string::npos);
        // The module index is the text from the start of the matching line to its first tab; when
        // no newline precedes the match, rfind gives npos and npos + 1 is 0, the start of the
        // list.
        const auto line = modules.rfind('\n', at) + 1;
        ASSERT_TRUE(server.Pactl({"unload-module", QString::fromStdString(modules.substr(
                                                       line, modules.find('\t', line) - line))}));
    }
    // Unloading the headset's sink and source must make the library unload its own modules within
    // five seconds.
    EXPECT_TRUE(SoundServer::WaitFor([&] { return !ours(); }, 5s)) << Modules();
    // Its endpoints are gone too: every call fails, texts stay bounded.
    EXPECT_FALSE(link->Read(Endpoint::kInput, L"MuteControl"));
}

TEST_F(HeadsetAudioLibraryTest, ABrokenOrMissingLibraryFileIsPassedOver) {
    link.reset();
    library.reset();
    const std::string broken = (server.Folder() + "/libbroken.so").toStdString();
    std::ofstream(broken) << "not a library";
    // A file that is not a library and a path that does not exist are both passed over, so the
    // whole list gives nullptr.
    EXPECT_EQ(audio::LoadAudioConf({broken, server.Folder().toStdString() + "/none.so"}), nullptr);
    // After the broken file, the real library in the same list still loads and starts.
    library = audio::LoadAudioConf({broken, HALVORN_AUDIO_CONF_PATH});
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(AudioLink(library.get()).Start());
}

TEST_F(HeadsetAudioLibraryTest, WithoutAServerTheSettingsAreUnavailable) {
    link.reset();
    library.reset();
    // Points PULSE_SERVER at a socket path that nothing serves; the library still loads, but Start
    // and Read fail.
    setenv("PULSE_SERVER", ("unix:" + server.Folder() + "/nobody-here").toUtf8().constData(), 1);
    library = audio::LoadAudioConf({HALVORN_AUDIO_CONF_PATH});
    ASSERT_NE(library, nullptr);
    AudioLink none(library.get());
    EXPECT_FALSE(none.Start());
    EXPECT_FALSE(none.Read(Endpoint::kInput, L"MuteControl"));
    server.Export();
}

}  // namespace
}  // namespace halvorn
