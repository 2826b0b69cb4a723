/*
 * Reads, parses and writes the stored JSON documents, and keeps a copy of one that cannot be read.
 * For reading, ReadJsonFile returns raw bytes, ParseJsonText parses them with jsoncpp with
 * comments allowed, and ReadJsonValue joins the two, turning any failure into a null value. For
 * writing, StyledJsonText formats the value and WriteTextFile replaces the file through a
 * temporary file. KeepBrokenCopy is meant to run before a caller overwrites a file it could not
 * read.
 */
#include "platform/fs/json_file.h"

#include <fcntl.h>
#include <json/reader.h>
#include <json/writer.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/fs/temp_files.h"
#include "platform/fs/unique_fd.h"
#include "platform/trace/trace.h"

namespace halvorn {

// Binary mode keeps the bytes unchanged. A file that cannot be opened and an empty file both give
// empty text.
std::string ReadJsonFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Trace("readjsonFile 错误吗：：" + std::to_string(errno));
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

bool ParseJsonText(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value parsed;
    // Parsing goes into a local value, so `root` keeps its old content when the text is invalid.
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) return false;
    root = std::move(parsed);
    return true;
}

Json::Value ReadJsonValue(const std::filesystem::path& path) {
    Json::Value root;
    std::string text = ReadJsonFile(path);
    // A zero-byte file is treated like a missing one and gives null.
    if (text.empty() || !ParseJsonText(text, root)) return Json::Value();
    return root;
}

std::string StyledJsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["commentStyle"] = "None";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

bool WriteTextFile(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temp = TempFileFor(path);
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd) return false;
    std::size_t written = 0;
    bool ok = true;
    // Partial writes continue from the offset reached: for 10 bytes, a write of 6 is followed by a
    // write of the last 4. EINTR retries, and a result of 0 or an error fails.
    while (ok && written < text.size()) {
        ssize_t n = ::write(fd.Get(), text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // Syncs before the rename so the new name never points at unflushed data. The descriptor is
    // closed before the rename.
    ok = ok && ::fsync(fd.Get()) == 0;
    fd.Reset();
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is deleted and the target keeps its old content.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool WriteJsonFile(const std::filesystem::path& path, const Json::Value& value) {
    return WriteTextFile(path, StyledJsonText(value));
}

// Appends to the whole name: "settings.json" becomes "settings.json.broken".
std::filesystem::path BrokenCopyPath(const std::filesystem::path& path) {
    std::filesystem::path copy = path;
    copy += ".broken";
    return copy;
}

BrokenCopy KeepBrokenCopy(const std::filesystem::path& path) {
    const std::filesystem::path backup = BrokenCopyPath(path);
    std::error_code error;
    // If the copy already holds the same non-empty text, repeated failures on unchanged text skip
    // the copy. Differing text overwrites the copy, so only the latest broken text is kept.
    if (std::filesystem::is_regular_file(backup, error)) {
        std::string text = ReadJsonFile(path);
        if (!text.empty() && text == ReadJsonFile(backup)) return BrokenCopy::kAlreadyKept;
    }
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) {
        Trace("cannot keep the unreadable file as " + backup.string() + ": " + error.message());
        return BrokenCopy::kFailed;
    }
    return BrokenCopy::kKept;
}

}  // namespace halvorn
