#pragma once

// The C interface of the headset audio configuration library
// (libhalvorn-audioconf.so), shared by the library and the program that
// loads it with dlopen. Every function returns 0 on success.
//
// Endpoints are the headset's own playback sink (flow 0) and microphone
// (flow 1), known by the headset's USB vendor and product. Settings are
// properties addressed by name on an endpoint: a read leaves the value as
// terminated wide text in the value buffer, never more than
// kAudioConfValueBytes bytes with the terminator; a write takes a 32-bit
// integer, or a 32-bit float for the scalar volumes, at the buffer's start.

#include <cstdint>

extern "C" {

// A library endpoint, passed by value.
struct AudioConfDevice {
    int32_t id;     // the sound server's index of the sink or source
    int32_t type;   // 1 headset playback, 2 headset microphone
    int32_t card;   // the sound server's card index, -1 without a card
    int32_t state;  // 1 present
};

using AudioConfInitFn = int32_t (*)();
using AudioConfCreateListFn = int32_t (*)();
using AudioConfCountFn = int32_t (*)(int32_t flow, int32_t* count);
using AudioConfByIdFn = int32_t (*)(int32_t flow, int32_t index, AudioConfDevice* device);
// name: wide text; value and channel: addresses of references to the
// buffers (channel may be null); operation 0 read, 1 write.
using AudioConfPropertyFn = int32_t (*)(AudioConfDevice device, const wchar_t* name, void** value,
                                        void** channel, int32_t operation);
// Removes everything the library put into the sound server and ends its
// connection; safe to call twice.
using AudioConfUninitFn = void (*)();

}  // extern "C"

static_assert(sizeof(AudioConfDevice) == 16);

namespace halvorn::audio {

inline constexpr int kAudioConfValueBytes = 1024;
inline constexpr int32_t kFlowPlayback = 0;
inline constexpr int32_t kFlowCapture = 1;
inline constexpr int32_t kOperationRead = 0;
inline constexpr int32_t kOperationWrite = 1;
inline constexpr int32_t kTypeHeadsetPlayback = 1;
inline constexpr int32_t kTypeHeadsetMicrophone = 2;
// The feature bit of the microphone's "GetSupportFeature" piece 0: the
// voice effect's switch can be read back.
inline constexpr int32_t kFeatureVoiceReadBack = 0x20000;
// The library's file name, in SDK/ beside the program or in the installed
// library folder.
inline constexpr const char* kAudioConfFileName = "libhalvorn-audioconf.so";

}  // namespace halvorn::audio
