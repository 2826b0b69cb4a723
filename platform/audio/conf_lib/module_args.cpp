/*
 * Builds the argument texts for the sound-server modules the library loads, and reads the owner
 * marker back out of them. Every builder embeds MarkerProperties with the caller's pid. MarkedPid
 * later parses that pid from a listed module's arguments to tell modules of a live owner from
 * those of a dead one. EqualiserStages chains three filter stages by name, each stage's sink
 * becoming the next one's master. The voice builders pick their effect from kVoiceEffects by type.
 */
#include "platform/audio/conf_lib/module_args.h"

#include <charconv>

namespace halvorn::audio::conf {

namespace {

// The pid's key: the digits right after it are the loading process's id.
constexpr std::string_view kPidProperty = "halvorn.pid=";

// One selectable voice effect: the plugin and label the filter module loads, and the control
// values it starts with.
struct VoiceEffect {
    const char* plugin;
    const char* label;
    const char* control;
};

// Pitch up by half, pitch down by a quarter, a ring modulator at 90 Hz, and
// three echoes a quarter second apart.
constexpr std::array<VoiceEffect, kVoiceTypes> kVoiceEffects{{
    {"pitch_scale_1193", "pitchScale", "1.5"},
    {"pitch_scale_1193", "pitchScale", "0.75"},
    {"ringmod_1188", "ringmod_1i1o1l", "2,90,1,0,0,0"},
    {"tape_delay_1211", "tapeDelay", "4,0,1,-6,2,-12,3,-18,4,-90"},
}};

// Single quotes keep a space-separated property list together as one module argument.
std::string Quoted(std::string_view properties) { return "'" + std::string(properties) + "'"; }

}  // namespace

// The description goes into both device.description and media.name. Double quotes keep a
// description with spaces as one property inside the single-quoted list. For "Voice echo" and pid
// 42 the text ends with the owner property and then halvorn.pid=42.
std::string MarkerProperties(std::string_view description, int pid) {
    return "device.description=\"" + std::string(description) + "\" media.name=\"" +
           std::string(description) + "\" " + std::string(kOwnerProperty) + " " +
           std::string(kPidProperty) + std::to_string(pid);
}

// Only arguments carrying the owner property count; without it the answer is none, so other
// modules are never taken as ours. A marked module whose pid is missing or not a number gives 0.
// For "... halvorn.pid=4321'" the result is 4321, because from_chars stops at the closing quote.
std::optional<int> MarkedPid(std::string_view arguments) {
    if (arguments.find(kOwnerProperty) == std::string_view::npos) return std::nullopt;
    const auto at = arguments.find(kPidProperty);
    if (at == std::string_view::npos) return 0;
    const std::string_view digits = arguments.substr(at + kPidProperty.size());
    int pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    (void)end;
    return error == std::errc() ? pid : 0;
}

// Builds the stages in load order. For baseName "eq" and master "out" they are eq_1 on out, eq_2
// on eq_1 and eq_3 on eq_2, so what plays to eq_3 passes all three before reaching the headset.
std::vector<FilterStage> EqualiserStages(std::string_view baseName, std::string_view master,
                                         const Bands& bands, int pid) {
    // swh's triple band parametric: a low shelf, three peaking bands an
    // octave wide and a high shelf, each as gain (dB), frequency, width.
    auto band = [&](int i, int hz) {
        // Band i's stored value is the gain, with a width of 1 around the given centre.
        return std::to_string(bands[static_cast<std::size_t>(i)]) + "," + std::to_string(hz) + ",1";
    };
    // Shelves take an explicit gain and a 0.5 width; a 0 dB shelf fills a slot the stage does not
    // use.
    auto shelf = [&](int gain, int hz) {
        return std::to_string(gain) + "," + std::to_string(hz) + ",0.5";
    };
    // Entry 0, loaded first right on the master, holds bands 7 and 8, a flat 0 dB band at 8 kHz,
    // and band 9 as the 16 kHz high shelf. Entry 1 holds bands 4 to 6. Entry 2, the stage programs
    // play into, has band 0 as the 31 Hz low shelf and bands 1 to 3.
    const std::array<std::string, 3> controls{
        shelf(0, 1000) + "," + band(7, 4000) + "," + band(8, 8000) + ",0,8000,1," +
            shelf(bands[9], 16000),
        shelf(0, 1000) + "," + band(4, 500) + "," + band(5, 1000) + "," + band(6, 2000) + "," +
            shelf(0, 16000),
        shelf(bands[0], 31) + "," + band(1, 63) + "," + band(2, 125) + "," + band(3, 250) + "," +
            shelf(0, 16000)};
    // One marker for all stages, put on each stage's sink and on the stream it plays into its
    // master.
    const std::string marker = Quoted(MarkerProperties("Headset equaliser", pid));
    std::vector<FilterStage> stages;
    // The master of the stage being built; each pass hands its own sink on as the next master.
    std::string next(master);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const std::string sink = std::string(baseName) + "_" + std::to_string(i + 1);
        stages.push_back(
            {sink, "sink_name=" + sink + " sink_master=" + next +
                       " plugin=triple_para_1204 label=triplePara control=" + controls[i] +
                       " sink_properties=" + marker + " sink_input_properties=" + marker});
        next = sink;
    }
    return stages;
}

// Both dont_move flags keep the loopback on exactly this source and sink even when the defaults
// change.
std::string MonitorArguments(std::string_view source, std::string_view sink, int pid) {
    const std::string marker = Quoted(MarkerProperties("Microphone monitoring", pid));
    return "source=" + std::string(source) + " sink=" + std::string(sink) +
           " latency_msec=20 source_dont_move=true sink_dont_move=true sink_input_properties=" +
           marker + " source_output_properties=" + marker;
}

// A mono 48 kHz null sink for the effect chain to end in; only the sink carries the marker.
std::string VoiceSinkArguments(std::string_view sinkName, int pid) {
    return "sink_name=" + std::string(sinkName) + " rate=48000 channels=1 sink_properties=" +
           Quoted(MarkerProperties("Headset voice effect", pid));
}

std::string VoiceEffectArguments(std::string_view sinkName, std::string_view master, int type,
                                 int pid) {
    // The type wraps around instead of indexing out of range: type 5 picks entry 1, the lower
    // pitch.
    const VoiceEffect& effect = kVoiceEffects[static_cast<std::size_t>(type) % kVoiceTypes];
    return "sink_name=" + std::string(sinkName) + " sink_master=" + std::string(master) +
           " channels=1 plugin=" + effect.plugin + " label=" + effect.label +
           " control=" + effect.control +
           " sink_properties=" + Quoted(MarkerProperties("Voice effect", pid)) +
           " sink_input_properties=" + Quoted(MarkerProperties("Voice effect", pid));
}

// A tape delay filter over `master` whose control values are fixed, unlike the effect, which
// depends on the type.
std::string EchoArguments(std::string_view sinkName, std::string_view master, int pid) {
    return "sink_name=" + std::string(sinkName) + " sink_master=" + std::string(master) +
           " channels=1 plugin=tape_delay_1211 label=tapeDelay"
           " control=8,0,1,-10,2,-20,0,-90,0,-90 sink_properties=" +
           Quoted(MarkerProperties("Voice echo", pid)) +
           " sink_input_properties=" + Quoted(MarkerProperties("Voice echo", pid));
}

// Like MonitorArguments but mono: it carries the microphone into the first voice filter.
std::string VoiceFeedArguments(std::string_view source, std::string_view sink, int pid) {
    const std::string marker = Quoted(MarkerProperties("Voice effect feed", pid));
    return "source=" + std::string(source) + " sink=" + std::string(sink) +
           " latency_msec=20 channels=1 source_dont_move=true sink_dont_move=true"
           " sink_input_properties=" +
           marker + " source_output_properties=" + marker;
}

// A mono virtual source over `master`, so programs can record the processed voice as a microphone.
std::string VirtualMicrophoneArguments(std::string_view sourceName, std::string_view master,
                                       int pid) {
    return "source_name=" + std::string(sourceName) + " master=" + std::string(master) +
           " channels=1 source_properties=" +
           Quoted(MarkerProperties("Headset microphone with voice effect", pid));
}

}  // namespace halvorn::audio::conf
