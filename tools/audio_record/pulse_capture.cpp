/*
 * Records the default output's monitor through a PulseAudio threaded main loop and passes float
 * samples to a callback. Start stores both sinks in a State shared by the C callbacks, creates the
 * loop and context, and connects. Once the context reports ready, its state callback opens the
 * record stream, whose read callback runs on the loop's thread. Every failure path goes through
 * State::Fail, which reports at most once. The destructor takes the loop lock, unhooks and
 * releases the stream and context, then stops and frees the loop.
 */
#include "tools/audio_record/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include "tools/audio_record/level_analyser.h"

namespace halvorn::audio_record {

// Every callback reaches this through its user pointer. It lives on the heap behind state_, so its
// address stays fixed while the callbacks hold it.
struct PulseCapture::State {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    SampleSink samples;
    FailureSink failed;
    // Set by the first Fail, so a context that fails and then terminates reports only one reason.
    bool failureTold = false;

    void Fail(const std::string& why) {
        if (failureTold) return;
        failureTold = true;
        if (failed) failed(why);
    }
};

namespace {

constexpr const char* kMonitor = "@DEFAULT_MONITOR@";

void OnRead(pa_stream* stream, size_t, void* user) {
    auto* state = static_cast<PulseCapture::State*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    // Drains everything readable, one fragment at a time. A peek error returns without dropping,
    // leaving the rest for the next callback.
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0) return;
        // Zero bytes means the buffer is empty, so there is nothing to drop.
        if (bytes == 0) return;
        // A hole (no data) is dropped like data.
        if (data != nullptr) {
            // Dividing the byte count by four gives the sample count, because the stream is mono
            // 32-bit float.
            state->samples(
                std::span<const float>(static_cast<const float*>(data), bytes / sizeof(float)));
        }
        pa_stream_drop(stream);
    }
}

void OnStreamState(pa_stream* stream, void* user) {
    auto* state = static_cast<PulseCapture::State*>(user);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
        state->Fail(std::string("the recording stream failed: ") +
                    pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
    }
}

void OpenStream(PulseCapture::State& state) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kSampleRate, 1};
    state.stream = pa_stream_new(state.context, "level meter", &format, nullptr);
    if (state.stream == nullptr) {
        state.Fail("no recording stream");
        return;
    }
    pa_stream_set_read_callback(state.stream, OnRead, &state);
    pa_stream_set_state_callback(state.stream, OnStreamState, &state);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // A fragment of kHop samples, 960 * 4 = 3840 bytes, asks the server to deliver about one 20 ms
    // hop per read. A maxlength of all ones leaves the server its default.
    attributes.fragsize = kHop * sizeof(float);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    // This runs from the context callback on the loop's thread, so a failure here reaches the
    // caller only through the failure sink, never through Start's result.
    if (pa_stream_connect_record(state.stream, kMonitor, &attributes, flags) < 0) {
        state.Fail(std::string("cannot record the output's monitor: ") +
                   pa_strerror(pa_context_errno(state.context)));
    }
}

void OnContextState(pa_context* context, void* user) {
    auto* state = static_cast<PulseCapture::State*>(user);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            OpenStream(*state);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            state->Fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
            break;
        default:
            break;
    }
}

}  // namespace

PulseCapture::PulseCapture() : state_(std::make_unique<State>()) {}

PulseCapture::~PulseCapture() {
    // No loop means Start never got as far as creating one, so there is nothing to release.
    if (state_->loop == nullptr) return;
    // Holding the lock keeps the loop thread out of the callbacks while they are unhooked, so none
    // of them touches State after this point.
    pa_threaded_mainloop_lock(state_->loop);
    if (state_->stream != nullptr) {
        pa_stream_set_read_callback(state_->stream, nullptr, nullptr);
        pa_stream_set_state_callback(state_->stream, nullptr, nullptr);
        pa_stream_disconnect(state_->stream);
        pa_stream_unref(state_->stream);
    }
    if (state_->context != nullptr) {
        pa_context_set_state_callback(state_->context, nullptr, nullptr);
        pa_context_disconnect(state_->context);
        pa_context_unref(state_->context);
    }
    pa_threaded_mainloop_unlock(state_->loop);
    pa_threaded_mainloop_stop(state_->loop);
    pa_threaded_mainloop_free(state_->loop);
}

// The sinks are stored before the loop thread exists, so callbacks never see them unset. The
// context connects before the loop starts, and its state changes are handled once the thread runs.
// An early false can leave a loop or context allocated; the destructor releases them.
bool PulseCapture::Start(SampleSink samples, FailureSink failed) {
    state_->samples = std::move(samples);
    state_->failed = std::move(failed);
    state_->loop = pa_threaded_mainloop_new();
    if (state_->loop == nullptr) return false;
    state_->context =
        pa_context_new(pa_threaded_mainloop_get_api(state_->loop), "halvorn-audio-record");
    if (state_->context == nullptr) return false;
    pa_context_set_state_callback(state_->context, OnContextState, state_.get());
    // Never starts a sound server of its own: none running means no sound.
    if (pa_context_connect(state_->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        state_->Fail(std::string("no sound server: ") +
                     pa_strerror(pa_context_errno(state_->context)));
        return false;
    }
    // True once the loop thread runs. Whether the server answers is known only later, through the
    // state callback.
    return pa_threaded_mainloop_start(state_->loop) == 0;
}

}  // namespace halvorn::audio_record
