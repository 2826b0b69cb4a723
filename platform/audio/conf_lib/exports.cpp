// The library's exported C functions over one AudioConfiguration.

#include <cwchar>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/conf_lib/audio_configuration.h"

namespace {

using halvorn::audio::conf::AudioConfiguration;
using halvorn::audio::conf::PropertyStore;

// The longest property name taken.
constexpr std::size_t kNameMax = 64;

// Owns the one instance; lock guards its creation, its reset and every lookup of the pointer.
struct Library {
    std::mutex lock;
    std::unique_ptr<AudioConfiguration> configuration;

    // Null before ConfLibInit and after ConfLibUninit; the pointer is returned once the guard is
    // released.
    AudioConfiguration* Get() {
        std::lock_guard guard(lock);
        return configuration.get();
    }
    // The program ending without ConfLibUninit still unloads our filters.
    ~Library() {
        std::lock_guard guard(lock);
        // Runs ~AudioConfiguration, and so Shutdown, unless ConfLibUninit already reset the
        // instance.
        configuration.reset();
    }
};

// A function-local static built on first use, so every export shares this one Library.
Library& TheLibrary() {
    static Library library;
    return library;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ConfLibInit() {
    Library& library = TheLibrary();
    {
        std::lock_guard guard(library.lock);
        // A repeated ConfLibInit keeps the existing instance and only runs Init on it again.
        if (!library.configuration) {
            library.configuration =
                std::make_unique<AudioConfiguration>(PropertyStore::DefaultPath());
        }
    }
    return library.Get()->Init();
}

__attribute__((visibility("default"))) void ConfLibUninit() {
    Library& library = TheLibrary();
    std::lock_guard guard(library.lock);
    // Later calls find null and return -1 until the next ConfLibInit.
    library.configuration.reset();
}

__attribute__((visibility("default"))) int32_t CreateDeviceList() {
    AudioConfiguration* configuration = TheLibrary().Get();
    return configuration != nullptr ? configuration->CreateDeviceList() : -1;
}

__attribute__((visibility("default"))) int32_t GetDeviceCount(int32_t flow, int32_t* count) {
    AudioConfiguration* configuration = TheLibrary().Get();
    if (configuration == nullptr) {
        // The count is zeroed so that a caller reading it after the failure sees no devices.
        if (count != nullptr) *count = 0;
        return -1;
    }
    return configuration->Count(flow, count);
}

__attribute__((visibility("default"))) int32_t GetDeviceById(int32_t flow, int32_t index,
                                                             AudioConfDevice* device) {
    AudioConfiguration* configuration = TheLibrary().Get();
    return configuration != nullptr ? configuration->ById(flow, index, device) : -1;
}

__attribute__((visibility("default"))) int32_t PropertyControl(AudioConfDevice device,
                                                               const wchar_t* name, void** value,
                                                               void** channel, int32_t operation) {
    AudioConfiguration* configuration = TheLibrary().Get();
    if (configuration == nullptr || name == nullptr) return -1;
    // Scans at most 65 wide characters, one more than kNameMax, so an over-long or unterminated
    // name stops early and is rejected.
    const std::size_t length = wcsnlen(name, kNameMax + 1);
    if (length > kNameMax) return -1;
    std::string narrow;
    for (std::size_t i = 0; i < length; ++i) {
        // Only values 1 to 0x7E pass, so each narrows to one char. L"Volume" becomes "Volume"; any
        // wider character fails with -1.
        if (name[i] <= 0 || name[i] > 0x7E) return -1;
        narrow += static_cast<char>(name[i]);
    }
    return configuration->Property(device, narrow, value, channel, operation);
}

}  // extern "C"
