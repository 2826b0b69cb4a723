/*
 * Converts the texts the device API reads and writes (colours, key codes, effect names) and checks
 * call arguments before any device is touched. ParseKeyCode reuses ParseColour: it pads each
 * two-digit pair to a six-digit colour and keeps only the first byte. The api functions share one
 * shape: an empty optional when the argument passes, otherwise a kInvalidArgs reply built by
 * Invalid as "argument: why". Callers therefore write `if (auto bad = Check(...)) return *bad;`.
 */
#include "app/api_arguments.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/fs/file_name.h"

namespace halvorn {

namespace fs = std::filesystem;
using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;

// The prefix and the suffix are stripped independently, so a key missing either keeps that end.
// "light_mode_wave_text" gives "wave", and "wave_text" also gives "wave".
std::string EffectApiName(std::string_view key) {
    constexpr std::string_view kPrefix = "light_mode_";
    constexpr std::string_view kSuffix = "_text";
    if (key.starts_with(kPrefix)) key.remove_prefix(kPrefix.size());
    if (key.ends_with(kSuffix)) key.remove_suffix(kSuffix.size());
    return std::string(key);
}

std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text) {
    // At most one leading '#' is dropped. "#12ab" leaves four characters and fails the size check
    // below.
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        int value = 0;
        // Pair i is characters 2i and 2i+1, read as a base-16 number. "1a" is 1*16 + 10 = 26.
        for (char c : text.substr(i * 2, 2)) {
            // The cast to unsigned char keeps isdigit defined for bytes above 0x7F. Upper and
            // lower case hex letters are both accepted; anything else gives -1.
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        // Two hex digits give at most 255, so the cast never truncates.
        rgb[i] = static_cast<uint8_t>(value);
    }
    return rgb;
}

std::string ColourText(uint8_t red, uint8_t green, uint8_t blue) {
    // "#rrggbb" is seven characters plus the terminator. %02x writes lower case, so a colour read
    // in upper case comes back in lower case.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", red, green, blue);
    return text;
}

std::string KeyCodeText(const KeyCode& code) {
    // "tt:hh:ll" is eight characters plus the terminator.
    char text[9];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x", code.type, code.high, code.low);
    return text;
}

std::optional<KeyCode> ParseKeyCode(std::string_view text) {
    // The colons must stand at offsets 2 and 5, which puts the three pairs at offsets 0, 3 and 6.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    std::array<uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each pair is padded to a full colour text: "1f" becomes "1f0000", whose red byte is 0x1f
        // = 31. Non-hex characters in the pair fail the same way a bad colour does.
        const std::optional<std::array<uint8_t, 3>> parsed =
            ParseColour(std::string(text.substr(i * 3, 2)) + "0000");
        if (!parsed) return std::nullopt;
        // Only the first byte carries the pair; the padding zeros are dropped.
        bytes[i] = (*parsed)[0];
    }
    return KeyCode{bytes[0], bytes[1], bytes[2]};
}

namespace api {

// Invalid("level", "5 is not within 0 to 4") fails with "level: 5 is not within 0 to 4".
ApiReply Invalid(std::string_view argument, const std::string& why) {
    return ApiReply::Fail(api_error::kInvalidArgs, std::string(argument) + ": " + why);
}

std::optional<ApiReply> Expect(
    const std::vector<ApiValue>& arguments,
    std::initializer_list<std::pair<std::string_view, std::size_t>> expected) {
    // The count is checked first, so the type loop below can index arguments[i] without going past
    // the end. Two expected and one given reads "expected 2 argument(s), got 1".
    if (arguments.size() != expected.size()) {
        return ApiReply::Fail(api_error::kInvalidArgs,
                              "expected " + std::to_string(expected.size()) + " argument(s), got " +
                                  std::to_string(arguments.size()));
    }
    std::size_t i = 0;
    for (const auto& [name, type] : expected) {
        // index() is the variant alternative held, compared with kBool, kInt or kString. The first
        // mismatch is reported under its name.
        if (arguments[i].index() != type) return Invalid(name, "has the wrong type");
        ++i;
    }
    return std::nullopt;
}

// A plain name: something to show, nothing that could be a path or hide
// itself (control characters, blanks at either end).
std::optional<std::string> NameProblem(const std::string& name) {
    // The empty case comes first, so front() and back() below always have a character.
    if (name.empty()) return "is empty";
    for (unsigned char c : name) {
        // The byte is unsigned, so UTF-8 bytes of 0x80 and above pass.
        if (c < 0x20 || c == 0x7F) return "holds a control character";
    }
    // Tabs and line breaks were already caught as control characters, so in the default locale
    // this catches a leading or trailing space.
    if (std::isspace(static_cast<unsigned char>(name.front())) ||
        std::isspace(static_cast<unsigned char>(name.back()))) {
        return "starts or ends with a blank";
    }
    if (!IsPlainFileName(name)) return "is not a plain name (no '/' or '\\', at most 200 bytes)";
    return std::nullopt;
}

std::optional<ApiReply> CheckReadableFile(std::string_view argument, const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    // An empty path is caught before fs::path is asked about it; a relative path such as "a/b.txt"
    // is refused too.
    if (path.empty() || !file.is_absolute()) return Invalid(argument, "must be an absolute path");
    // The error_code overloads do not throw; when the status cannot be read they return false, so
    // that case is also reported as not existing.
    if (!fs::exists(file, error)) return Invalid(argument, path + " does not exist");
    if (!fs::is_regular_file(file, error)) return Invalid(argument, path + " is not a file");
    // Opening the file catches what the status checks cannot, such as missing read permission. The
    // stream closes again at the end of the statement.
    if (!std::ifstream(file, std::ios::binary).is_open()) {
        return Invalid(argument, path + " cannot be read");
    }
    return std::nullopt;
}

std::optional<ApiReply> CheckWritablePath(std::string_view argument, const std::string& path) {
    const fs::path file(path);
    std::error_code error;
    if (path.empty() || !file.is_absolute()) return Invalid(argument, "must be an absolute path");
    // A path ending in a separator has no file name, and an existing folder cannot be a file name
    // either.
    if (!file.has_filename() || fs::is_directory(file, error)) {
        return Invalid(argument, path + " is a folder, not a file name");
    }
    // Only the parent folder must exist; the file itself may be new. If the status cannot be read,
    // the folder is reported missing.
    if (!fs::is_directory(file.parent_path(), error)) {
        return Invalid(argument, "the folder " + file.parent_path().string() + " does not exist");
    }
    return std::nullopt;
}

}  // namespace api
}  // namespace halvorn
