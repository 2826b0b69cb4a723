#pragma once

// Version texts of the program and of what the update server offers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::update {

// "1.2.3" as its numbers; a leading 'V' or 'v' is allowed. None for an
// empty text, an empty part or anything but digits and dots; a part over
// 9 digits is refused too.
std::optional<std::vector<uint32_t>> ParseVersionText(std::string_view text);

// Whether `candidate` is newer than `current`, comparing number by number
// ("1.10.0" is newer than "1.9.0", not newer than "2.0.0"); missing parts
// count as 0.
bool IsNewerVersion(const std::vector<uint32_t>& candidate, const std::vector<uint32_t>& current);

// The number the update server knows an application version by: the digits
// with the dots removed, read as decimal ("1.2.3" gives 123); 0 when the text
// does not parse or the number does not fit.
uint32_t DottedVersionNumber(std::string_view text);

// The version the build stamped ("0.1.0"), and as the application row shows
// it ("V0.1.0").
std::string InstalledAppVersionText();
std::string InstalledAppVersionLabel();
// DottedVersionNumber of the installed version.
uint32_t GetInstalledAppVersion();

}  // namespace halvorn::update
