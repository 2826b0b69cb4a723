#pragma once

// The headset audio library as the program sees it: an interface with the
// library's calls (see conf_lib_abi.h), and the real one, loaded with dlopen.
// Tests put a double in its place.

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/conf_lib_abi.h"

namespace halvorn::audio {

class IAudioConf {
public:
    virtual ~IAudioConf() = default;
    virtual int32_t Init() = 0;
    virtual int32_t CreateDeviceList() = 0;
    virtual int32_t GetDeviceCount(int32_t flow, int32_t* count) = 0;
    virtual int32_t GetDeviceById(int32_t flow, int32_t index, AudioConfDevice* device) = 0;
    virtual int32_t PropertyControl(const AudioConfDevice& device, const wchar_t* name,
                                    void** value, void** channel, int32_t operation) = 0;
};

// Where the library is looked for, in order: SDK/ in the executable's folder
// (a build tree), then the installed library folder (../lib/halvorn-device).
std::vector<std::filesystem::path> AudioConfCandidates(const std::filesystem::path& programFolder);

// The first candidate that loads and has every function; null when none
// does (the reason is traced). Destroying it removes what the library put
// into the sound server and unloads it.
std::unique_ptr<IAudioConf> LoadAudioConf(const std::vector<std::filesystem::path>& candidates);
// LoadAudioConf of the candidates beside the running program.
std::unique_ptr<IAudioConf> LoadAudioConfBesideProgram();

}  // namespace halvorn::audio
