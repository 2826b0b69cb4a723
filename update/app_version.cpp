/*
 * Reads dotted version texts as lists of numbers, compares such lists part by part, and turns a
 * text into the single decimal number the update server uses. The installed version comes from the
 * build's HALVORN_APP_VERSION macro and is read the same way.
 */
#include "update/app_version.h"

#include <algorithm>
#include <limits>

namespace halvorn::update {

std::optional<std::vector<uint32_t>> ParseVersionText(std::string_view text) {
    if (!text.empty() && (text.front() == 'V' || text.front() == 'v')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::vector<uint32_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // At most nine digits keep a part below 10^9, so value * 10 + digit cannot overflow
        // uint32_t; an empty part refuses texts such as "1..2" or "1.2.".
        if (part.empty() || part.size() > 9) return std::nullopt;
        uint32_t value = 0;
        for (char ch : part) {
            if (ch < '0' || ch > '9') return std::nullopt;
            value = value * 10 + static_cast<uint32_t>(ch - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool IsNewerVersion(const std::vector<uint32_t>& candidate, const std::vector<uint32_t>& current) {
    const std::size_t n = std::max(candidate.size(), current.size());
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t a = i < candidate.size() ? candidate[i] : 0;
        const uint32_t b = i < current.size() ? current[i] : 0;
        // The first differing part decides, and trailing zeros change nothing: {1, 2} and {1, 2,
        // 0} are equal, so neither is newer.
        if (a != b) return a > b;
    }
    return false;
}

uint32_t DottedVersionNumber(std::string_view text) {
    if (!ParseVersionText(text)) return 0;
    if (text.front() == 'V' || text.front() == 'v') text.remove_prefix(1);
    uint64_t value = 0;
    for (char ch : text) {
        if (ch == '.') continue;
        value = value * 10 + static_cast<uint64_t>(ch - '0');
        if (value > std::numeric_limits<uint32_t>::max()) return 0;
    }
    return static_cast<uint32_t>(value);
}

std::string InstalledAppVersionText() { return HALVORN_APP_VERSION; }

std::string InstalledAppVersionLabel() { return "V" + InstalledAppVersionText(); }

uint32_t GetInstalledAppVersion() { return DottedVersionNumber(InstalledAppVersionText()); }

}  // namespace halvorn::update
