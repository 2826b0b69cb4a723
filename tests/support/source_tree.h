#pragma once

// What tests read from the source tree (the shipped skin and defaults), and
// a hub without devices for pages that need a backend but talk to nothing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/virtual_hub.h"

namespace halvorn::testing {

// Given by the build, so that it holds however the compiler was handed the
// file's path (ccache may make it relative to the build folder).
inline std::filesystem::path SourceFolder() { return HALVORN_SOURCE_DIR; }
inline std::filesystem::path ShippedSkin() { return SourceFolder() / "skin"; }
inline std::filesystem::path ShippedDefaultData() { return SourceFolder() / "DefaultData"; }

// The picture panels of one of the skin's device pages ("mousedevice.xml"):
// from its first <SelectPanel to the end of its last; empty without them.
inline std::string ShippedPicturePanels(std::string_view pageFile) {
    std::ifstream in(ShippedSkin() / "XML" / "DeviceXml" / pageFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<SelectPanel");
    const std::string close = "</SelectPanel>";
    const std::size_t end = text.rfind(close);
    if (begin == std::string::npos || end == std::string::npos) return {};
    return text.substr(begin, end + close.size() - begin);
}

class NoDevices : public hid::VirtualHub {
public:
    std::vector<hid::VirtualInterface> List() override { return {}; }
    UniqueFd Connect(const std::string&, int) override { return UniqueFd(); }
};

}  // namespace halvorn::testing
