#pragma once

// The sound-server modules the audio library loads, as argument texts. Pure:
// everything here builds or reads text. Every module carries the owner
// marker with the loading process's id in a property list, so that modules
// left by a process that died can be told from those of a live one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::audio::conf {

inline constexpr int kBands = 10;
using Bands = std::array<int32_t, kBands>;

// The marker's property, as it appears in the module's argument text.
inline constexpr std::string_view kOwnerProperty = "halvorn.owner=halvorn-device";

// "halvorn.owner=halvorn-device halvorn.pid=<pid>" plus a description.
std::string MarkerProperties(std::string_view description, int pid);
// The loading process's id when `arguments` carry the marker, else none.
std::optional<int> MarkedPid(std::string_view arguments);

// The ten-band equaliser (31 Hz to 16 kHz octave centres, band values in
// dB) in front of `master`: three filter stages in series, each with three
// of the bands (the outer two as shelves), so that a band's gain is what its
// centre frequency gets. In load order: the first plays into `master`, each
// later one into the one before; programs play into the last.
struct FilterStage {
    std::string sink;
    std::string arguments;
};
std::vector<FilterStage> EqualiserStages(std::string_view baseName, std::string_view master,
                                         const Bands& bands, int pid);

// Microphone monitoring: the source played into the sink.
std::string MonitorArguments(std::string_view source, std::string_view sink, int pid);

// The voice effect's parts: a null sink the effect plays into, the effect
// (type 0..3: higher, lower, robot, echo) and the echo switch as filters in
// front of their masters, the loopback from the microphone into the first
// filter, and the virtual microphone over the null sink's monitor.
inline constexpr int kVoiceTypes = 4;
std::string VoiceSinkArguments(std::string_view sinkName, int pid);
std::string VoiceEffectArguments(std::string_view sinkName, std::string_view master, int type,
                                 int pid);
std::string EchoArguments(std::string_view sinkName, std::string_view master, int pid);
std::string VoiceFeedArguments(std::string_view source, std::string_view sink, int pid);
std::string VirtualMicrophoneArguments(std::string_view sourceName, std::string_view master,
                                       int pid);

}  // namespace halvorn::audio::conf
