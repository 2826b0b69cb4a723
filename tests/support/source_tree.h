#pragma once

// What tests read from the source tree (the shipped skin and defaults), and
// a hub without devices for pages that need a backend but talk to nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hid/virtual_hub.h"

namespace halvorn::testing {

inline std::filesystem::path SourceFolder() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
inline std::filesystem::path ShippedSkin() { return SourceFolder() / "skin"; }
inline std::filesystem::path ShippedDefaultData() { return SourceFolder() / "DefaultData"; }

class NoDevices : public hid::VirtualHub {
public:
    std::vector<hid::VirtualInterface> List() override { return {}; }
    UniqueFd Connect(const std::string&, int) override { return UniqueFd(); }
};

}  // namespace halvorn::testing
