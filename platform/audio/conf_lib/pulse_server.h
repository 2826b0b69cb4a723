#pragma once

// One connection to the sound server (the PulseAudio client API, which
// PipeWire desktops serve too), with synchronous calls whose every wait is
// bounded: a server that does not answer makes a call fail, never hang.
// Calls may come from any thread but the server's own; the removal handler
// runs on the server's thread and must not call back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::audio::conf {

struct Node {  // a sink or a source
    uint32_t index = 0;
    std::string name;
    uint32_t card = UINT32_MAX;
    uint32_t monitorOf = UINT32_MAX;  // sources only: the sink it monitors
    uint8_t channels = 0;
    bool muted = false;
    uint32_t volume = 0;  // the channels' average, 0x10000 = 100 %
    std::map<std::string, std::string> properties;
};

struct Module {
    uint32_t index = 0;
    std::string name;
    std::string arguments;
};

struct SinkInput {
    uint32_t index = 0;
    uint32_t sink = 0;
    uint32_t ownerModule = UINT32_MAX;
    uint8_t channels = 0;
    bool ours = false;  // carries the library's marker
};

class PulseServer {
public:
    enum class Kind { kSink, kSource };
    using RemovalHandler = std::function<void(Kind, uint32_t index)>;

    explicit PulseServer(std::chrono::milliseconds bound = std::chrono::milliseconds(2000));
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Connects without ever starting a server; false when none answers
    // within the bound. `removed` hears of every sink and source removed.
    bool Connect(RemovalHandler removed);
    bool Connected() const;

    std::vector<Node> Sinks();
    std::vector<Node> Sources();
    std::vector<Module> Modules();
    std::vector<SinkInput> SinkInputs();
    std::optional<Node> Source(uint32_t index);
    // The server's default sink and source names.
    std::pair<std::string, std::string> Defaults();

    std::optional<uint32_t> LoadModule(const std::string& name, const std::string& arguments);
    bool UnloadModule(uint32_t index);
    bool SetSourceMute(uint32_t index, bool muted);
    bool SetSourceVolume(uint32_t index, uint8_t channels, uint32_t volume);
    bool SetSinkInputVolume(uint32_t index, uint8_t channels, uint32_t volume);
    bool MoveSinkInput(uint32_t index, const std::string& sink);
    bool SetDefaultSink(const std::string& name);
    bool SetDefaultSource(const std::string& name);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace halvorn::audio::conf
