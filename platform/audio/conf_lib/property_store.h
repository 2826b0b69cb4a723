#pragma once

// The audio settings the desktop has no place for (surround, room, noise
// reduction) and the headset's own filter settings, kept in a small JSON
// file so that they read back what was written, also after a restart:
// $XDG_CONFIG_HOME/Halvorn Device/audio-properties.json. The file is read
// once and written whole after each change.

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::audio::conf {

class PropertyStore {
public:
    // The file in the configuration folder of this process's environment.
    static std::filesystem::path DefaultPath();

    explicit PropertyStore(std::filesystem::path path);

    std::optional<int32_t> Get(const std::string& name) const;
    int32_t GetOr(const std::string& name, int32_t fallback) const;
    std::optional<double> GetReal(const std::string& name) const;
    // False when the file could not be written (the value is kept anyway).
    bool Set(const std::string& name, int32_t value);
    bool SetReal(const std::string& name, double value);

private:
    bool Write();

    std::filesystem::path path_;
    Json::Value values_;
};

}  // namespace halvorn::audio::conf
