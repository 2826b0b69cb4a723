// The headset's sound filters while music plays: the CPU share of the
// equaliser and of the voice effect (both run inside the sound server), each
// as a ratio to the server's own share in the same run, measured from the
// server process's CPU time. A sound server of the benchmark's own with a
// virtual headset; pink noise stands in for the music, a tone for the voice.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "panels/audio/audio_link.h"
#include "tests/support/sound_server.h"

namespace halvorn {
namespace {

using headset_audio::AudioLink;
using headset_audio::Endpoint;

constexpr double kSeconds = 4.0;

// The CPU time of all of `pid`'s threads, in seconds, to the nanosecond (the
// server's own share is far below the 10 ms ticks of /proc/<pid>/stat).
double CpuSeconds(qint64 pid) {
    double total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double nanoseconds = 0;
        if (in >> nanoseconds) total += nanoseconds / 1e9;
    }
    return total;
}

struct Rig {
    Rig() {
        static int argc = 1;
        static char name[] = "halvorn_bench";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr)
            app = std::make_unique<QCoreApplication>(argc, argv);
        ok =
            server.Start({"module-null-sink sink_name=headset rate=48000 "
                          "sink_properties='device.vendor.id=2b54 device.product.id=1d07'",
                          "module-null-sink sink_name=microphone_feed rate=48000 channels=1",
                          "module-remap-source source_name=headset_microphone "
                          "master=microphone_feed.monitor channels=1 "
                          "source_properties='device.vendor.id=2b54 device.product.id=1d07'"});
        if (!ok) return;
        server.Export();
        setenv("XDG_CONFIG_HOME", server.Folder().toUtf8().constData(), 1);
        library = audio::LoadAudioConf({HALVORN_AUDIO_CONF_PATH});
        link = std::make_unique<AudioLink>(library.get());
        ok = library != nullptr && link->Start();
        music = server.Tone("music", {QString::number(kSeconds), "pinknoise", "vol", "0.3"});
        voice = server.Tone("voice", {QString::number(kSeconds), "sine", "300", "vol", "0.3"});
    }
    ~Rig() {
        link.reset();
        library.reset();
    }

    // The server's CPU seconds while the music (and the voice) play.
    double ServerCpuWhilePlaying() {
        QProcess player;
        QProcess speaker;
        player.setProcessEnvironment(server.Environment());
        speaker.setProcessEnvironment(server.Environment());
        const double before = CpuSeconds(server.Pid());
        player.start("paplay", {music});
        speaker.start("paplay", {"--device", "microphone_feed", voice});
        player.waitForFinished(30000);
        speaker.waitForFinished(30000);
        return CpuSeconds(server.Pid()) - before;
    }

    std::unique_ptr<QCoreApplication> app;
    testing::SoundServer server;
    std::unique_ptr<audio::IAudioConf> library;
    std::unique_ptr<AudioLink> link;
    QString music;
    QString voice;
    bool ok = false;
};

// The filter switched on between two equal runs of music.
void Measure(benchmark::State& state, Endpoint endpoint, const wchar_t* property) {
    Rig rig;
    if (!rig.ok) {
        state.SkipWithError("no sound server, plugins or library");
        return;
    }
    double server = 0;
    double filtered = 0;
    for (auto _ : state) {
        server = rig.ServerCpuWhilePlaying();
        rig.link->WriteInt(endpoint, property, 1);
        filtered = rig.ServerCpuWhilePlaying();
        rig.link->WriteInt(endpoint, property, 0);
    }
    state.counters["server_core_share"] = server / kSeconds;
    state.counters["filter_core_share"] = (filtered - server) / kSeconds;
    state.counters["filter_to_server"] = server > 0 ? (filtered - server) / server : 0;
}

void BM_EqualiserWhileMusicPlays(benchmark::State& state) {
    Measure(state, Endpoint::kOutput, L"Enable_EQ_GFX");
}
void BM_VoiceEffectWhileMusicPlays(benchmark::State& state) {
    Measure(state, Endpoint::kInput, L"Enable_MAGICVOICE");
}

BENCHMARK(BM_EqualiserWhileMusicPlays)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_VoiceEffectWhileMusicPlays)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace halvorn
