/*
 * Finds the headset audio library on disk, loads it with dlopen and wraps it in an IAudioConf
 * whose calls go straight to the library's exported functions. LoadAudioConf tries the candidate
 * paths in order and hands out a wrapper only once all six functions are found. A wrapper whose
 * lookup fails is destroyed at once, closing its handle, and the next path is tried. The wrapper
 * owns the handle, and destroying it is what ends the library's use.
 */
#include "platform/audio/conf_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/fs/data_folders.h"
#include "platform/trace/trace.h"

namespace halvorn::audio {

namespace {

class LoadedAudioConf : public IAudioConf {
public:
    explicit LoadedAudioConf(void* handle) : handle_(handle) {}
    // ConfLibUninit must run before dlclose, because its code lives in the library being unloaded.
    ~LoadedAudioConf() override {
        if (uninit_ != nullptr) uninit_();
        dlclose(handle_);
    }
    LoadedAudioConf(const LoadedAudioConf&) = delete;
    LoadedAudioConf& operator=(const LoadedAudioConf&) = delete;

    // ConfLibUninit is looked up last and && stops at the first miss, so after a failed Resolve
    // uninit_ is still null and the destructor only closes the handle.
    bool Resolve() {
        return Find(init_, "ConfLibInit") && Find(createList_, "CreateDeviceList") &&
               Find(count_, "GetDeviceCount") && Find(byId_, "GetDeviceById") &&
               Find(property_, "PropertyControl") && Find(uninit_, "ConfLibUninit");
    }

    // Each call forwards unchanged; LoadAudioConf returns only wrappers whose Resolve succeeded,
    // so every pointer used here was found.
    int32_t Init() override { return init_(); }
    int32_t CreateDeviceList() override { return createList_(); }
    int32_t GetDeviceCount(int32_t flow, int32_t* count) override { return count_(flow, count); }
    int32_t GetDeviceById(int32_t flow, int32_t index, AudioConfDevice* device) override {
        return byId_(flow, index, device);
    }
    int32_t PropertyControl(const AudioConfDevice& device, const wchar_t* name, void** value,
                            void** channel, int32_t operation) override {
        return property_(device, name, value, channel, operation);
    }

private:
    // Casts dlsym's result to the member's pointer type, traces the missing name, and reports
    // whether it was found.
    template <typename Fn>
    bool Find(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(dlsym(handle_, name));
        if (fn == nullptr) Trace(std::string("audio library: no ") + name);
        return fn != nullptr;
    }

    void* handle_;
    AudioConfInitFn init_ = nullptr;
    AudioConfCreateListFn createList_ = nullptr;
    AudioConfCountFn count_ = nullptr;
    AudioConfByIdFn byId_ = nullptr;
    AudioConfPropertyFn property_ = nullptr;
    AudioConfUninitFn uninit_ = nullptr;
};

}  // namespace

std::vector<std::filesystem::path> AudioConfCandidates(const std::filesystem::path& folder) {
    return {folder / "SDK" / kAudioConfFileName,
            folder / ".." / "lib" / "halvorn-device" / kAudioConfFileName};
}

// A path that does not exist, or whose check fails, is skipped without a trace. RTLD_NOW makes an
// unresolvable dependency fail here rather than at the first call, and RTLD_LOCAL keeps the
// library's symbols out of the global namespace.
std::unique_ptr<IAudioConf> LoadAudioConf(const std::vector<std::filesystem::path>& candidates) {
    for (const std::filesystem::path& path : candidates) {
        std::error_code error;
        if (!std::filesystem::exists(path, error)) continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            Trace(std::string("audio library: ") + dlerror());
            continue;
        }
        auto library = std::make_unique<LoadedAudioConf>(handle);
        if (library->Resolve()) return library;
    }
    return nullptr;
}

std::unique_ptr<IAudioConf> LoadAudioConfBesideProgram() {
    const std::filesystem::path folder = ExecutableFolder();
    // Without a known program folder no candidate is tried.
    if (folder.empty()) return nullptr;
    return LoadAudioConf(AudioConfCandidates(folder));
}

}  // namespace halvorn::audio
