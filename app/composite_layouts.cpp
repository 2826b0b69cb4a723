/*
 * Maps a skin's composite tag to the layout file the main window builds that panel from. The
 * lookup walks a fixed table in order and compares names ignoring case.
 */
#include "app/composite_layouts.h"

#include <array>
#include <utility>

#include "platform/ui/ui_text.h"

namespace halvorn {

namespace {

// Pairs of tag and layout path, relative to the skin.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kComposites{{
    {"DeviceProfileUI", "XML/CustomControlXML/DeviceProfile.xml"},
    {"LightSetControlUI", "XML/CustomControlXML/LightControl.xml"},
    {"Voice6533SetControlUI", "XML/CustomControlXML/Voice6533Control.xml"},
    {"MagicSetControlUI", "XML/CustomControlXML/MagicControl.xml"},
    {"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
    {"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"},
    {"ShootKeySetControlUI", "XML/CustomControlXML/ShootControl.xml"},
    {"VirtualSetControlUI", "XML/CustomControlXML/VirtualSet.xml"},
}};

}  // namespace

// The first entry whose name matches wins. The returned view points into a string literal, so it
// stays valid. An unknown tag gives an empty view.
std::string_view CompositeLayoutFile(std::string_view tag) {
    for (const auto& [name, file] : kComposites) {
        if (ui::EqualsIgnoreCase(name, tag)) return file;
    }
    return {};
}

}  // namespace halvorn
