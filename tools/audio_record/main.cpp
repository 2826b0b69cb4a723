// halvorn-audio-record: the audio companion of the Halvorn Device program.
// It measures what the desktop plays and sends the running program a level
// frame (CopyData kind 1) and six colour values (kind 2) every 20 ms while
// something plays, and nothing while all is silent (level_analyser.h tells
// what the values mean). It takes the style colour (kind 10, channels 0..9)
// and the audio-window items 6, 7, 8 (red, green, blue 0..255); items 2, 4
// and 5 end it, as do SIGTERM, the program's end and the bus's.
//
//   halvorn-audio-record [--colour R,G,B]
//
// Exit codes: 0 told to end or the program went away, 1 no bus or no
// program, 2 no sound server.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ipc/companion_link.h"
#include "platform/ipc/copy_data.h"
#include "tools/audio_record/level_analyser.h"
#include "tools/audio_record/pulse_capture.h"

namespace halvorn::audio_record {
namespace {

constexpr int kStyleChannelMax = 9;
constexpr int kChannelMax = 255;
constexpr int32_t kRedItem = 6;

int FromStyle(int value) {
    return std::clamp(value, 0, kStyleChannelMax) * kChannelMax / kStyleChannelMax;
}

void TakeStyleColour(LevelAnalyser& analyser, const int32_t* rgb) {
    for (std::size_t c = 0; c < 3; ++c) analyser.SetChannel(c, FromStyle(rgb[c]));
}

bool ParseColour(const char* text, int32_t* rgb) {
    return text != nullptr && std::sscanf(text, "%d,%d,%d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

template <typename T, std::size_t N>
std::span<const uint8_t> BytesOf(const std::array<T, N>& values) {
    return {reinterpret_cast<const uint8_t*>(values.data()), sizeof(T) * N};
}

int Run(int argc, char** argv) {
    LevelAnalyser analyser;
    for (int i = 1; i < argc; ++i) {
        int32_t rgb[3] = {};
        if (std::strcmp(argv[i], "--colour") == 0 && i + 1 < argc &&
            ParseColour(argv[i + 1], rgb)) {
            TakeStyleColour(analyser, rgb);
            ++i;
        } else {
            std::fprintf(stderr, "usage: halvorn-audio-record [--colour R,G,B]\n");
            return 1;
        }
    }
    // Termination comes to a thread of its own, which ends the loop in order.
    sigset_t waited;
    sigemptyset(&waited);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&waited, s);
    pthread_sigmask(SIG_BLOCK, &waited, nullptr);

    ipc::CompanionLink* linkSeen = nullptr;
    ipc::CompanionHandlers handlers;
    handlers.copy = [&analyser](uint32_t kind, std::span<const uint8_t> data) {
        if (kind != ipc::copy_kind::kAudioColour || data.size() < 3 * sizeof(int32_t)) return;
        int32_t rgb[3];
        std::memcpy(rgb, data.data(), sizeof rgb);
        TakeStyleColour(analyser, rgb);
    };
    handlers.audioWindow = [&analyser, &linkSeen](int32_t item, int32_t value) {
        if (item == 2 || item == 4 || item == 5) {
            if (linkSeen != nullptr) linkSeen->Quit(0);
        } else if (item >= kRedItem && item < kRedItem + 3) {
            analyser.SetChannel(static_cast<std::size_t>(item - kRedItem),
                                std::clamp(value, 0, kChannelMax));
        }
    };
    std::string error;
    const std::unique_ptr<ipc::CompanionLink> link =
        ipc::ConnectCompanion(argc, argv, handlers, error);
    if (!link) {
        std::fprintf(stderr, "halvorn-audio-record: %s\n", error.c_str());
        return 1;
    }
    linkSeen = link.get();

    std::thread signals([&waited, &link] {
        int signal = 0;
        sigwait(&waited, &signal);
        if (signal != SIGUSR1) link->Quit(0);
    });

    bool lastSentFloor = true;  // nothing sent counts as silence
    const LevelAnalyser::FrameSink send = [&link, &lastSentFloor](const LevelFrame& frame,
                                                                  const ColourValues& values) {
        const bool floor = IsFloor(frame);
        // Silence costs the program nothing: one floor frame ends the music.
        if (floor && lastSentFloor) return;
        lastSentFloor = floor;
        link->SendCopyData(ipc::copy_kind::kAudioLevels, BytesOf(frame));
        link->SendCopyData(ipc::copy_kind::kAudioValues, BytesOf(values));
    };
    int code = 0;
    {
        PulseCapture capture;
        const bool started = capture.Start(
            [&analyser, &send](std::span<const float> samples) { analyser.Push(samples, send); },
            [&link](const std::string& why) {
                std::fprintf(stderr, "halvorn-audio-record: %s\n", why.c_str());
                link->Quit(2);
            });
        code = started ? link->Run() : 2;
    }  // the sound server's thread ends before the link goes
    pthread_kill(signals.native_handle(), SIGUSR1);
    signals.join();
    return code;
}

}  // namespace
}  // namespace halvorn::audio_record

int main(int argc, char** argv) { return halvorn::audio_record::Run(argc, argv); }
