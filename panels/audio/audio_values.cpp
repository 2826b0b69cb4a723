/*
 * Converts between the library's text and numbers and the page's values, and chooses the
 * endpoints. The text parsers first cut their input at the first terminator and reject anything
 * that is not wholly a number. The endpoint choosers scan the device list in index order.
 */
#include "panels/audio/audio_values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

namespace halvorn::headset_audio {

namespace {

// Row n - 1 holds the ten bands of preset n.
constexpr std::array<Bands, kPresetCount> kPresets{{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

// The text up to its terminator, at most the buffer's length.
std::wstring Terminated(std::wstring_view text) {
    // Without a terminator, find gives npos and substr keeps the whole view.
    const std::size_t end = text.find(L'\0');
    return std::wstring(text.substr(0, end));
}

}  // namespace

std::optional<Bands> PresetBands(int eqType) {
    // eqType 3 gives row 2, while 0 or 13 gives none.
    if (eqType < 1 || eqType > kPresetCount) return std::nullopt;
    return kPresets[static_cast<std::size_t>(eqType - 1)];
}

// Level 53 gives 0.53F; the level is not clamped here.
float LevelToScalar(int level) { return static_cast<float>(level) / 100.0F; }

std::optional<int> LevelFromText(std::wstring_view text) {
    const std::wstring value = Terminated(text);
    if (value.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    const double scalar = std::wcstod(value.c_str(), &end);
    // Trailing characters reject the text, so "0.5x" gives none, and so do infinities and NaN.
    // wcstod skips leading blanks.
    if (end == value.c_str() || *end != L'\0' || !std::isfinite(scalar)) return std::nullopt;
    // Clamping comes before scaling: "1.7" gives 100, "-0.2" gives 0, and "0.529999" gives
    // lround(52.9999) = 53.
    return static_cast<int>(std::lround(std::clamp(scalar, 0.0, 1.0) * 100.0));
}

std::optional<int32_t> IntFromText(std::wstring_view text) {
    const std::wstring value = Terminated(text);
    if (value.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    // errno is cleared so that only an ERANGE from this wcstol counts. The int32 bounds matter
    // where long has 64 bits.
    errno = 0;
    const long number = std::wcstol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != L'\0' || errno != 0 || number < INT32_MIN ||
        number > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number);
}

std::optional<std::array<int32_t, 3>> FeaturesFromText(std::wstring_view text) {
    const std::wstring value = Terminated(text);
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped, so "1,,2" gives two pieces, and the picked positions count only
    // the nonempty ones. comma is clamped to the size, so after the last piece start becomes size
    // + 1 and the loop ends.
    while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(L',', start), value.size());
        if (comma > start) pieces.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    if (pieces.size() < 7) return std::nullopt;
    std::array<int32_t, 3> features{};
    const std::array<std::size_t, 3> picked{0, 4, 6};
    for (std::size_t i = 0; i < picked.size(); ++i) {
        // A picked piece that is no integer becomes 0 instead of failing the whole text.
        features[i] = IntFromText(pieces[picked[i]]).value_or(0);
    }
    return features;
}

std::optional<std::size_t> ChoosePlayback(std::span<const AudioConfDevice> devices) {
    // Type order outranks index order: a state-1 device of type 12 at index 0 loses to a state-1
    // device of type 1 at index 3.
    for (const int32_t type : {1, 12, 7, 4}) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].type == type && devices[i].state == 1) return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> ChooseCapture(std::span<const AudioConfDevice> devices) {
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // Unlike playback, the state is not checked here.
        if (devices[i].type == 2) return i;
    }
    return std::nullopt;
}

}  // namespace halvorn::headset_audio
