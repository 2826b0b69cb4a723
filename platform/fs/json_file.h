#pragma once

// Whole-file JSON reading and writing, shared by every stored document.

#include <json/value.h>

#include <filesystem>
#include <string>

namespace halvorn {

// The file's bytes, or empty when it cannot be opened.
std::string ReadJsonFile(const std::filesystem::path& path);

// The parsed document (comments allowed); null when the file is missing or
// not valid JSON.
Json::Value ReadJsonValue(const std::filesystem::path& path);

// Parses `text` (comments allowed) into `root`; false on a syntax error.
bool ParseJsonText(const std::string& text, Json::Value& root);

// The styled JSON text of `value` followed by a line end.
std::string StyledJsonText(const Json::Value& value);

// Replaces the file with `text`. The text goes to a temporary file in the
// same folder (TempFileFor) that is flushed and then renamed over the old
// one, so a crash or a full disk never leaves a truncated file: on failure
// the old file is untouched and the result is false.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text);

// WriteTextFile with the styled text of `value`.
bool WriteJsonFile(const std::filesystem::path& path, const Json::Value& value);

// The copy of a file that could not be read as the document it should be.
std::filesystem::path BrokenCopyPath(const std::filesystem::path& path);

enum class BrokenCopy {
    kKept,         // copied now
    kAlreadyKept,  // the copy holds this very text already: nothing new was damaged
    kFailed,       // no copy: the file must not be replaced
};

// Copies a file that is about to be replaced because it could not be read as
// the document it should be to BrokenCopyPath, so the user's text survives.
BrokenCopy KeepBrokenCopy(const std::filesystem::path& path);

}  // namespace halvorn
