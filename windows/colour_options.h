#pragma once

// The colour window's stored swatches ("color_option_info.config" in the
// user data folder): the preset colours, the colours the user collected and
// the selection of each. The working copy is re-read when the window opens
// and written back whole, so members the program does not know survive.

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

inline constexpr std::string_view kColourOptionsFile = "color_option_info.config";
inline constexpr int kColourSwatchCount = 20;

// "FFFF0000" for opaque red: ARGB, upper case, most significant first.
std::string ColourHex(uint32_t argb);
// The colour of eight hexadecimal digits, or none for anything else.
std::optional<uint32_t> ParseColourHex(std::string_view text);

// The document's "coloroptioninfo" object, made an object when it is not.
Json::Value& ColourOptionInfo(Json::Value& document);

// The working copy in `dataRoot`. A missing file, or one that is not a JSON
// object, is replaced by the copy in `defaultData`; a damaged working copy is
// kept as its ".broken" copy first. `writable` tells whether saving may
// replace the working copy (false when a damaged file could not be kept).
// Null when neither copy could be read: the skin's swatches stay.
Json::Value LoadColourOptions(const std::filesystem::path& dataRoot,
                              const std::filesystem::path& defaultData, bool& writable);

}  // namespace halvorn
