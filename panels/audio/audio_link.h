#pragma once

// The headset's two endpoints in the audio library and the property calls
// on them: value and channel buffers of 1024 bytes cleared before every
// call, integers and scalar levels written at the buffer's start, values
// read back as bounded wide text.
//
// Start chooses the endpoints, reads their features and gives every
// property a value: each is read, and only an unreadable one is written 0.
// Without a library, a server or a headset it reports false, and every
// later read and write fails.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/conf_library.h"

namespace halvorn::headset_audio {

enum class Endpoint { kOutput, kInput };

// What a property call passes as its channel: none, or one 32-bit number
// (-1 or 0), or the surround record (4, -1, 0).
enum class Channel { kNone, kAll, kFirst, kSurround };

class AudioLink {
public:
    explicit AudioLink(audio::IAudioConf* library) : library_(library) {}

    // Initialises the library, builds its list and, when the headset is
    // there, chooses the endpoints and seeds the properties. True when both
    // endpoints were found.
    bool Start();
    // Whether the last Start found the headset.
    bool Ready() const { return ready_; }

    std::optional<std::wstring> Read(Endpoint endpoint, const wchar_t* name,
                                     Channel channel = Channel::kNone);
    bool WriteInt(Endpoint endpoint, const wchar_t* name, int32_t value,
                  Channel channel = Channel::kNone);
    bool WriteScalar(Endpoint endpoint, const wchar_t* name, float value, Channel channel);

    // Piece 0 of the input endpoint's features.
    int32_t InputFeature() const { return inputFeatures_[0]; }

private:
    struct Buffers;
    int32_t Call(Endpoint endpoint, const wchar_t* name, Buffers& buffers, Channel channel,
                 int32_t operation);
    std::optional<std::array<int32_t, 3>> ReadFeatures(const AudioConfDevice& device);
    void Seed();

    audio::IAudioConf* library_;
    AudioConfDevice output_{};
    AudioConfDevice input_{};
    std::array<int32_t, 3> outputFeatures_{};
    std::array<int32_t, 3> inputFeatures_{};
    bool ready_ = false;
};

}  // namespace halvorn::headset_audio
