/*
 * Wraps a PulseAudio threaded main loop and context as a blocking client. Each query or command
 * takes the loop lock and starts an asynchronous operation. Its callback fills a result held on
 * the caller's stack and signals the loop. Await then waits for that callback, for the `bound`
 * timeout or for a broken connection. Until Connect has started the loop thread, every call
 * returns empty, none or false. Removals of sinks and sources reach the handler given to Connect
 * on the loop's thread.
 */
#include "platform/audio/conf_lib/pulse_server.h"

#include <pulse/pulseaudio.h>

#include <cstring>

namespace halvorn::audio::conf {

// Passed to the C callbacks as a raw pointer; running becomes true only once the loop thread has
// started, and it gates every later call.
struct PulseServer::State {
    std::chrono::milliseconds bound;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    RemovalHandler removed;
    bool running = false;
};

namespace {

// Holds the server thread's lock for a scope.
class Locked {
public:
    // Callbacks on the loop thread run with this lock held, so while it is held they cannot touch
    // the caller's result.
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Timeout flag, set by a loop timer and read by the waiter under the same lock.
struct Expiry {
    pa_threaded_mainloop* loop;
    bool expired = false;
};

// Runs on the loop thread once the bound has passed and wakes the waiter so it sees the expiry.
void OnExpired(pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
    auto* expiry = static_cast<Expiry*>(user);
    expiry->expired = true;
    pa_threaded_mainloop_signal(expiry->loop, 0);
}

// Waits (lock held) until `done` or the bound passes or the connection
// breaks. A call that did not finish is cancelled, so its callback never
// runs on the caller's dead stack.
bool Await(PulseServer::State& s, pa_operation* operation, const bool& done) {
    // A null operation means the request could not be started, for example because the connection
    // had already failed.
    if (operation == nullptr) return false;
    Expiry expiry{s.loop};
    timeval when{};
    // The deadline is now plus bound; a 250 ms bound adds 250000 microseconds.
    pa_timeval_add(pa_gettimeofday(&when),
                   static_cast<pa_usec_t>(s.bound.count()) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    pa_time_event* timer = api->time_new(api, &when, OnExpired, &expiry);
    // The wait releases the lock while sleeping so callbacks can run; each signal re-checks all
    // four conditions.
    while (!done && !expiry.expired && pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(s.context))) {
        pa_threaded_mainloop_wait(s.loop);
    }
    // The timer is freed before returning because `expiry` lives on this stack.
    api->time_free(timer);
    if (!done) pa_operation_cancel(operation);
    // Await takes over the operation's reference and releases it whether or not the call finished.
    pa_operation_unref(operation);
    return done;
}

struct Success {
    pa_threaded_mainloop* loop;
    bool done = false;
    bool ok = false;
};

// ok records the server's answer; done only marks that an answer arrived.
void OnSuccess(pa_context*, int success, void* user) {
    auto* result = static_cast<Success*>(user);
    result->ok = success != 0;
    result->done = true;
    pa_threaded_mainloop_signal(result->loop, 0);
}

// Collects list callbacks; only the end of the list sets done.
template <typename Info>
struct Listing {
    pa_threaded_mainloop* loop;
    bool done = false;
    std::vector<Info> items{};
};

// Copies a property list into a map, skipping keys without a string value.
std::map<std::string, std::string> PropertiesOf(const pa_proplist* list) {
    std::map<std::string, std::string> properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key)) properties[key] = value;
    }
    return properties;
}

template <typename PaInfo>
Node NodeOf(const PaInfo& info) {
    Node node;
    node.index = info.index;
    node.name = info.name != nullptr ? info.name : "";
    node.card = info.card;
    node.channels = info.volume.channels;
    node.muted = info.mute != 0;
    node.volume = pa_cvolume_avg(&info.volume);
    node.properties = PropertiesOf(info.proplist);
    return node;
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* listing = static_cast<Listing<Node>*>(user);
    // The end-of-list marker, or an error, which also ends the list, finishes the listing; items
    // gathered before it are kept.
    if (eol != 0 || info == nullptr) {
        listing->done = true;
        pa_threaded_mainloop_signal(listing->loop, 0);
        return;
    }
    listing->items.push_back(NodeOf(*info));
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* listing = static_cast<Listing<Node>*>(user);
    if (eol != 0 || info == nullptr) {
        listing->done = true;
        pa_threaded_mainloop_signal(listing->loop, 0);
        return;
    }
    Node node = NodeOf(*info);
    // PA_INVALID_INDEX for a real source; otherwise the sink this source monitors.
    node.monitorOf = info->monitor_of_sink;
    listing->items.push_back(std::move(node));
}

void OnModule(pa_context*, const pa_module_info* info, int eol, void* user) {
    auto* listing = static_cast<Listing<Module>*>(user);
    if (eol != 0 || info == nullptr) {
        listing->done = true;
        pa_threaded_mainloop_signal(listing->loop, 0);
        return;
    }
    // A null name or argument becomes an empty string, so MarkedPid can be run on every module.
    listing->items.push_back({info->index, info->name != nullptr ? info->name : "",
                              info->argument != nullptr ? info->argument : ""});
}

void OnSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* listing = static_cast<Listing<SinkInput>*>(user);
    if (eol != 0 || info == nullptr) {
        listing->done = true;
        pa_threaded_mainloop_signal(listing->loop, 0);
        return;
    }
    // Only whether the stream carries the owner key is kept; it marks the streams our modules
    // create.
    const char* owner = pa_proplist_gets(info->proplist, "halvorn.owner");
    listing->items.push_back(
        {info->index, info->sink, info->owner_module, info->volume.channels, owner != nullptr});
}

// Each state change wakes Connect's wait loop, which reads the new state itself.
void OnContextState(pa_context*, void* user) {
    auto* s = static_cast<PulseServer::State*>(user);
    pa_threaded_mainloop_signal(s->loop, 0);
}

void OnEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* user) {
    auto* s = static_cast<PulseServer::State*>(user);
    // Only removals are passed on; new and changed sinks and sources are ignored.
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_REMOVE) return;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The handler runs here on the loop thread with the loop lock held.
    if (!s->removed) return;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) s->removed(PulseServer::Kind::kSink, index);
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) s->removed(PulseServer::Kind::kSource, index);
}

// Empty when not connected or when the listing did not finish within the bound. `start` gets the
// listing to pass to the server as the callback's user data.
template <typename Info, typename Start>
std::vector<Info> List(PulseServer::State& s, Start start) {
    if (!s.running) return {};
    Locked lock(s.loop);
    Listing<Info> listing{s.loop};
    if (!Await(s, start(&listing), listing.done)) return {};
    return std::move(listing.items);
}

template <typename Start>
bool Call(PulseServer::State& s, Start start) {
    // True only when the server answered and reported success.
    if (!s.running) return false;
    Locked lock(s.loop);
    Success result{s.loop};
    return Await(s, start(&result), result.done) && result.ok;
}

pa_cvolume Volume(uint8_t channels, uint32_t volume) {
    pa_cvolume cv;
    // A channel count of 0 is set as one channel, so the volume still holds a valid channel count.
    pa_cvolume_set(&cv, channels == 0 ? 1 : channels, volume);
    return cv;
}

}  // namespace

// Only stores the bound; the loop and the context are created in Connect.
PulseServer::PulseServer(std::chrono::milliseconds bound) : state_(std::make_unique<State>()) {
    state_->bound = bound;
}

PulseServer::~PulseServer() {
    State& s = *state_;
    // Without a loop, Connect never got far enough to create anything to free.
    if (s.loop == nullptr) return;
    if (s.running) {
        pa_threaded_mainloop_lock(s.loop);
        // Callbacks are cleared before disconnecting, so no event reaches the handler during
        // teardown.
        pa_context_set_subscribe_callback(s.context, nullptr, nullptr);
        pa_context_set_state_callback(s.context, nullptr, nullptr);
        pa_context_disconnect(s.context);
        // The lock is released before stopping, because stopping waits for the loop thread to end.
        pa_threaded_mainloop_unlock(s.loop);
        pa_threaded_mainloop_stop(s.loop);
    }
    // A context that never connected is still freed here.
    if (s.context != nullptr) pa_context_unref(s.context);
    pa_threaded_mainloop_free(s.loop);
}

bool PulseServer::Connect(RemovalHandler removed) {
    State& s = *state_;
    // A second Connect does not reconnect and keeps the first handler; it only reports the current
    // state.
    if (s.loop != nullptr) return Connected();
    s.removed = std::move(removed);
    s.loop = pa_threaded_mainloop_new();
    if (s.loop == nullptr) return false;
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "halvorn-device audio");
    if (s.context == nullptr) return false;
    pa_context_set_state_callback(s.context, OnContextState, &s);
    // With NOAUTOSPAWN, the connect fails when no server is running instead of starting one.
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(s.loop) < 0) return false;
    // From here on, the destructor disconnects the context and stops the thread.
    s.running = true;
    Locked lock(s.loop);
    Expiry expiry{s.loop};
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when),
                   static_cast<pa_usec_t>(s.bound.count()) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(s.loop);
    pa_time_event* timer = api->time_new(api, &when, OnExpired, &expiry);
    pa_context_state_t state = pa_context_get_state(s.context);
    // Waits through the connecting states until ready, failed or past the bound; OnContextState
    // signals each change.
    while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY && !expiry.expired) {
        pa_threaded_mainloop_wait(s.loop);
        state = pa_context_get_state(s.context);
    }
    api->time_free(timer);
    // A timeout leaves the context still connecting, so Connected reports false afterwards.
    if (state != PA_CONTEXT_READY) return false;
    pa_context_set_subscribe_callback(s.context, OnEvent, &s);
    // Subscribes without waiting for the answer; if the subscription fails, only removal events
    // are lost.
    pa_operation* subscribe =
        pa_context_subscribe(s.context,
                             static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                 PA_SUBSCRIPTION_MASK_SOURCE),
                             nullptr, nullptr);
    if (subscribe != nullptr) pa_operation_unref(subscribe);
    return true;
}

bool PulseServer::Connected() const {
    const State& s = *state_;
    if (!s.running) return false;
    Locked lock(s.loop);
    // False when the server went away after connecting.
    return pa_context_get_state(s.context) == PA_CONTEXT_READY;
}

std::vector<Node> PulseServer::Sinks() {
    return List<Node>(*state_, [this](Listing<Node>* l) {
        return pa_context_get_sink_info_list(state_->context, OnSink, l);
    });
}

std::vector<Node> PulseServer::Sources() {
    return List<Node>(*state_, [this](Listing<Node>* l) {
        return pa_context_get_source_info_list(state_->context, OnSource, l);
    });
}

std::vector<Module> PulseServer::Modules() {
    return List<Module>(*state_, [this](Listing<Module>* l) {
        return pa_context_get_module_info_list(state_->context, OnModule, l);
    });
}

std::vector<SinkInput> PulseServer::SinkInputs() {
    return List<SinkInput>(*state_, [this](Listing<SinkInput>* l) {
        return pa_context_get_sink_input_info_list(state_->context, OnSinkInput, l);
    });
}

// A lookup by index yields at most one node; none when the index no longer exists or the call
// timed out.
std::optional<Node> PulseServer::Source(uint32_t index) {
    auto found = List<Node>(*state_, [this, index](Listing<Node>* l) {
        return pa_context_get_source_info_by_index(state_->context, index, OnSource, l);
    });
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The default sink and source names, in that order. Both are empty when not connected or on a
// timeout; one is empty when the server names no default for it.
std::pair<std::string, std::string> PulseServer::Defaults() {
    State& s = *state_;
    if (!s.running) return {};
    struct Answer {
        pa_threaded_mainloop* loop;
        bool done = false;
        std::pair<std::string, std::string> names{};
    };
    Locked lock(s.loop);
    Answer answer{s.loop};
    auto* operation = pa_context_get_server_info(
        s.context,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* a = static_cast<Answer*>(user);
            if (info != nullptr) {
                if (info->default_sink_name != nullptr) a->names.first = info->default_sink_name;
                if (info->default_source_name != nullptr) {
                    a->names.second = info->default_source_name;
                }
            }
            a->done = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &answer);
    if (!Await(s, operation, answer.done)) return {};
    return answer.names;
}

// The server answers PA_INVALID_INDEX when the module fails to load; like a timeout, that gives
// none.
std::optional<uint32_t> PulseServer::LoadModule(const std::string& name,
                                                const std::string& arguments) {
    State& s = *state_;
    if (!s.running) return std::nullopt;
    struct Answer {
        pa_threaded_mainloop* loop;
        bool done = false;
        uint32_t index = PA_INVALID_INDEX;
    };
    Locked lock(s.loop);
    Answer answer{s.loop};
    auto* operation = pa_context_load_module(
        s.context, name.c_str(), arguments.c_str(),
        [](pa_context*, uint32_t index, void* user) {
            auto* a = static_cast<Answer*>(user);
            a->index = index;
            a->done = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &answer);
    if (!Await(s, operation, answer.done) || answer.index == PA_INVALID_INDEX) return std::nullopt;
    return answer.index;
}

bool PulseServer::UnloadModule(uint32_t index) {
    return Call(*state_, [this, index](Success* r) {
        return pa_context_unload_module(state_->context, index, OnSuccess, r);
    });
}

bool PulseServer::SetSourceMute(uint32_t index, bool muted) {
    return Call(*state_, [this, index, muted](Success* r) {
        return pa_context_set_source_mute_by_index(state_->context, index, muted ? 1 : 0, OnSuccess,
                                                   r);
    });
}

bool PulseServer::SetSourceVolume(uint32_t index, uint8_t channels, uint32_t volume) {
    // `cv` is captured by reference; `start` runs inside Call while `cv` is still alive.
    const pa_cvolume cv = Volume(channels, volume);
    return Call(*state_, [this, index, &cv](Success* r) {
        return pa_context_set_source_volume_by_index(state_->context, index, &cv, OnSuccess, r);
    });
}

bool PulseServer::SetSinkInputVolume(uint32_t index, uint8_t channels, uint32_t volume) {
    const pa_cvolume cv = Volume(channels, volume);
    return Call(*state_, [this, index, &cv](Success* r) {
        return pa_context_set_sink_input_volume(state_->context, index, &cv, OnSuccess, r);
    });
}

// Moves the stream by sink name, so the caller needs no sink index.
bool PulseServer::MoveSinkInput(uint32_t index, const std::string& sink) {
    return Call(*state_, [this, index, &sink](Success* r) {
        return pa_context_move_sink_input_by_name(state_->context, index, sink.c_str(), OnSuccess,
                                                  r);
    });
}

// The name is passed to the server unchanged.
bool PulseServer::SetDefaultSink(const std::string& name) {
    return Call(*state_, [this, &name](Success* r) {
        return pa_context_set_default_sink(state_->context, name.c_str(), OnSuccess, r);
    });
}

bool PulseServer::SetDefaultSource(const std::string& name) {
    return Call(*state_, [this, &name](Success* r) {
        return pa_context_set_default_source(state_->context, name.c_str(), OnSuccess, r);
    });
}

}  // namespace halvorn::audio::conf
