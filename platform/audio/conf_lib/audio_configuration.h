#pragma once

// The audio library's whole state: the connection to the sound server, the
// headset's two endpoints, the filters loaded for it and the property store.
// The exported C functions (exports.cpp) are thin calls into one instance.
//
// What it loads into the server (the equaliser in front of the headset's
// sink, the monitoring loopback, the voice effect chain) is unloaded when
// the headset goes, at Shutdown, and, after a crash, by the next Init.
// Equaliser band changes are applied by a worker shortly after the last
// one, so that a preset's ten bands reload the filter once.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/conf_lib/module_args.h"
#include "platform/audio/conf_lib/property_store.h"
#include "platform/audio/conf_lib/pulse_server.h"
#include "platform/audio/conf_lib_abi.h"

namespace halvorn::audio::conf {

// The headset's USB identifiers as the sound server shows them.
inline constexpr const char* kHeadsetVendor = "2b54";
inline constexpr const char* kHeadsetProduct = "1d07";

class AudioConfiguration {
public:
    explicit AudioConfiguration(std::filesystem::path storePath);
    ~AudioConfiguration();  // Shutdown
    AudioConfiguration(const AudioConfiguration&) = delete;
    AudioConfiguration& operator=(const AudioConfiguration&) = delete;

    // Connects to the sound server and unloads what a dead process of ours
    // left in it. 0, or -1 when no server answers.
    int32_t Init();
    // Finds the headset's sink and source and restores its filters from the
    // store. 0, or -1 without a server.
    int32_t CreateDeviceList();
    int32_t Count(int32_t flow, int32_t* count);
    int32_t ById(int32_t flow, int32_t index, AudioConfDevice* device);
    int32_t Property(const AudioConfDevice& device, const std::string& name, void** value,
                     void** channel, int32_t operation);
    // Unloads everything of ours and disconnects; the instance is then idle.
    void Shutdown();

private:
    struct Equaliser {
        std::vector<uint32_t> modules;  // in load order
        std::string sink;               // the one programs play to
        Bands bands{};
    };
    struct Voice {
        uint32_t sinkModule = 0;
        uint32_t microphoneModule = 0;
        std::vector<uint32_t> chain;  // feed, echo, effect: unloaded in this order
    };

    int32_t Read(bool output, const std::string& name, std::string& text);
    int32_t Write(bool output, const std::string& name, const void* value);
    int32_t WritePlayback(const std::string& name, int32_t value);
    int32_t WriteCapture(const std::string& name, const void* value);

    void SweepLeftovers();
    void RestoreFromStore();
    void DropFilters();
    // Loads the equaliser's stages with the stored bands; none on failure.
    std::optional<Equaliser> LoadEqualiser();
    void UnloadEqualiser(const Equaliser& equaliser);
    bool EqualiserOn();
    void EqualiserOff();
    bool ReloadEqualiser();
    // Moves what plays on sink `from` to sink `to`.
    void MoveInputs(const std::string& from, const std::string& to);
    bool MonitorOn();
    void MonitorOff();
    void ApplyMonitorLevel();
    bool VoiceOn();
    void VoiceOff();
    bool BuildVoiceChain();
    void UnloadVoiceChain();
    Bands StoredBands() const;
    void Unload(uint32_t module);
    void OnRemoved(PulseServer::Kind kind, uint32_t index);
    void Work(std::stop_token stop);

    std::mutex lock_;  // everything below but the events
    std::unique_ptr<PulseServer> server_;
    PropertyStore store_;
    std::optional<Node> sink_;
    std::optional<Node> source_;
    std::optional<Equaliser> equaliser_;
    std::optional<uint32_t> monitor_;
    std::optional<Voice> voice_;
    std::string sinkBeforeEqualiser_;
    std::string sourceBeforeVoice_;
    int sinkCounter_ = 0;
    int pid_ = 0;

    // Told by the server's thread, which must never wait for lock_.
    std::atomic<uint32_t> sinkIndex_{UINT32_MAX};
    std::atomic<uint32_t> sourceIndex_{UINT32_MAX};
    std::mutex eventsLock_;
    std::condition_variable_any wake_;
    bool headsetGone_ = false;
    bool bandsChanged_ = false;
    std::jthread worker_;
};

}  // namespace halvorn::audio::conf
