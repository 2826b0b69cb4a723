#pragma once

// Capture of what the desktop plays: the default output's monitor through
// the PulseAudio client API (PipeWire desktops serve it too), as mono float
// samples at 48 kHz on the sound server's own thread.
//
// The stream does not keep the output awake: when nothing plays, the server
// suspends the output and its monitor, no samples arrive and the companion
// does no work at all.

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace halvorn::audio_record {

class PulseCapture {
public:
    using SampleSink = std::function<void(std::span<const float>)>;
    // The server could not be reached or went away; with the reason.
    using FailureSink = std::function<void(const std::string&)>;

    PulseCapture();
    ~PulseCapture();  // stops the server thread
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Connects (never starting a server) and records until destroyed. False
    // when the capture could not even begin.
    bool Start(SampleSink samples, FailureSink failed);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace halvorn::audio_record
