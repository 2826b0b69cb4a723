#pragma once

// "updatetime.config" in the data root: the date of the last check that
// reached the update server, {"updatelasttime": {"value": "2024-5-7"}}.

#include <chrono>
#include <filesystem>
#include <string>

namespace halvorn::update {

inline constexpr const char* kLastCheckFileName = "updatetime.config";

// "%d-%d-%d" of the local date of `when` (no zero padding).
std::string DateText(std::chrono::system_clock::time_point when);

// The stored date; when the file or the member is missing (or the file is
// broken), writes `today` and gives it.
std::string ReadOrCreateLastCheckDate(const std::filesystem::path& dataRoot,
                                      const std::string& today);

// Stores `date`, keeping the file's other members. False when it cannot be
// written.
bool WriteLastCheckDate(const std::filesystem::path& dataRoot, const std::string& date);

}  // namespace halvorn::update
