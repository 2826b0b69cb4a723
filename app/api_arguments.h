#pragma once

// The device API's argument checks and value texts, with no window: what
// every call checks before anything is touched, and the texts callers write
// and read (colours, key codes, effect names). The failures name the
// argument, as the callers see them in their error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ipc/device_api.h"
#include "profile/profile_records.h"

namespace halvorn {

// The name of an effect from its language key ("light_mode_static_text" is
// "static"): stable, for scripts.
std::string EffectApiName(std::string_view languageKey);
// "#rrggbb" (or "rrggbb") as red, green, blue; none when it is not one.
std::optional<std::array<uint8_t, 3>> ParseColour(std::string_view text);
std::string ColourText(uint8_t red, uint8_t green, uint8_t blue);
// A key code as "tt:hh:ll" and back; none for text that is not one.
std::string KeyCodeText(const KeyCode& code);
std::optional<KeyCode> ParseKeyCode(std::string_view text);

namespace api {

// The indices of ApiValue's types.
inline constexpr std::size_t kBool = 0;
inline constexpr std::size_t kInt = 1;
inline constexpr std::size_t kString = 3;

ipc::ApiReply Invalid(std::string_view argument, const std::string& why);

template <typename T>
const T* Argument(const std::vector<ipc::ApiValue>& arguments, std::size_t index) {
    return index < arguments.size() ? std::get_if<T>(&arguments[index]) : nullptr;
}

// The number of arguments and their types, as the interface file says; the
// failure when they differ.
std::optional<ipc::ApiReply> Expect(
    const std::vector<ipc::ApiValue>& arguments,
    std::initializer_list<std::pair<std::string_view, std::size_t>> expected);

// Why `name` is no plain name (empty, control characters, blanks at either
// end, a path); none when it is one.
std::optional<std::string> NameProblem(const std::string& name);
// An absolute path of a file that can be read.
std::optional<ipc::ApiReply> CheckReadableFile(std::string_view argument, const std::string& path);
// An absolute path of a file in an existing folder (the file itself may be new).
std::optional<ipc::ApiReply> CheckWritablePath(std::string_view argument, const std::string& path);

}  // namespace api
}  // namespace halvorn
