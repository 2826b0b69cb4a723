/*
 * Converts colours between ARGB integers and eight-digit hex text, and loads the colour options
 * document, falling back to the default copy when the working copy is missing or is not a JSON
 * object.
 */
#include "windows/colour_options.h"

#include <cstdio>
#include <system_error>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"

namespace halvorn {

std::string ColourHex(uint32_t argb) {
    // Nine bytes: a 32-bit value never needs more than eight hex digits, plus the terminator.
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(argb));
    return text;
}

std::optional<uint32_t> ParseColourHex(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        // Each digit shifts the value left by four bits: "0000001A" ends as 1, then 16 + 10 = 26.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

Json::Value& ColourOptionInfo(Json::Value& document) {
    // A document that is not an object, a null one included, is replaced, so anything it held is
    // dropped.
    if (!document.isObject()) document = Json::Value(Json::objectValue);
    Json::Value& info = document["coloroptioninfo"];
    if (!info.isObject()) info = Json::Value(Json::objectValue);
    return info;
}

Json::Value LoadColourOptions(const std::filesystem::path& dataRoot,
                              const std::filesystem::path& defaultData, bool& writable) {
    writable = true;
    const std::filesystem::path working = dataRoot / kColourOptionsFile;
    Json::Value document = ReadJsonValue(working);
    if (document.isObject()) return document;

    std::error_code error;
    if (std::filesystem::exists(working, error)) {
        Trace("colour options: " + working.string() + " is damaged");
        // The user's collected colours are in there: never replaced without a copy.
        if (KeepBrokenCopy(working) == BrokenCopy::kFailed) writable = false;
    }
    document = ReadJsonValue(defaultData / kColourOptionsFile);
    if (!document.isObject()) {
        Trace("colour options: no default copy");
        return Json::Value();
    }
    // When a damaged file could not be kept, the default is still returned but the working copy is
    // left as it is.
    if (writable) {
        std::filesystem::create_directories(dataRoot, error);
        WriteTextFile(working, ReadJsonFile(defaultData / kColourOptionsFile));
    }
    return document;
}

}  // namespace halvorn
