#pragma once

// What tests read from the source tree (the shipped skin and defaults), and
// a hub without devices for pages that need a backend but talk to nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hid/virtual_hub.h"

namespace halvorn::testing {

// Given by the build, so that it holds however the compiler was handed the
// file's path (ccache may make it relative to the build folder).
inline std::filesystem::path SourceFolder() { return HALVORN_SOURCE_DIR; }
inline std::filesystem::path ShippedSkin() { return SourceFolder() / "skin"; }
inline std::filesystem::path ShippedDefaultData() { return SourceFolder() / "DefaultData"; }

class NoDevices : public hid::VirtualHub {
public:
    std::vector<hid::VirtualInterface> List() override { return {}; }
    UniqueFd Connect(const std::string&, int) override { return UniqueFd(); }
};

}  // namespace halvorn::testing
