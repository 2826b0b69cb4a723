/*
 * Keeps one pattern file per gun in the mouse's data folder, each with a default of the same name
 * in the default folder. Read and Write go through the JSON file helpers. Reset and Export copy
 * text unchanged, while Import checks the text with CheckPatternText, pads a short pattern with
 * CompletePattern, and then writes either the padded document or the original text. An empty data
 * folder makes every write return failure.
 */
#include "panels/recoil/shoot_files.h"

#include <system_error>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"

namespace halvorn::recoil {

namespace fs = std::filesystem;

std::string ShootPatternFiles::FileName(int gun) {
    // Gun 2 is "ShootData_2.Shoot"; both folders use the same name.
    return "ShootData_" + std::to_string(gun) + ".Shoot";
}

fs::path ShootPatternFiles::GunPath(int gun) const { return dataFolder_ / FileName(gun); }

fs::path ShootPatternFiles::DefaultPath(int gun) const { return defaultFolder_ / FileName(gun); }

void ShootPatternFiles::EnsureFiles() const {
    if (dataFolder_.empty()) return;
    for (int gun = 0; gun < kGunCount; ++gun) {
        const fs::path path = GunPath(gun);
        std::error_code error;
        // A gun whose file reads as a JSON object is left alone, whatever its events hold.
        if (fs::exists(path, error) && Read(gun).isObject()) continue;
        // Without a default there is nothing to restore from, so a missing or broken file stays as
        // it is.
        if (!fs::exists(DefaultPath(gun), error)) continue;
        // The user's damaged pattern stays readable beside the new one.
        if (fs::exists(path, error) && KeepBrokenCopy(path) == BrokenCopy::kFailed) continue;
        Reset(gun);
    }
}

Json::Value ShootPatternFiles::Read(int gun) const { return ReadJsonValue(GunPath(gun)); }

bool ShootPatternFiles::Write(int gun, const Json::Value& doc) const {
    return !dataFolder_.empty() && WriteJsonFile(GunPath(gun), doc);
}

bool ShootPatternFiles::Reset(int gun) const {
    const std::string text = ReadJsonFile(DefaultPath(gun));
    // An empty default text, or no data folder, returns false before anything is written.
    if (text.empty() || dataFolder_.empty()) return false;
    // The default's text is copied as it stands, without parsing or checking.
    return WriteTextFile(GunPath(gun), text);
}

ShootPatternFiles::ImportResult ShootPatternFiles::Import(int gun, const fs::path& from) const {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(from, error);
    // The size is known before anything is read: a huge file is never loaded.
    if (error || size > kMaxFileBytes) return ImportResult::kRefused;
    const std::string text = ReadJsonFile(from);
    if (CheckPatternText(text) != PatternProblem::kNone) {
        Trace("not a recoil pattern: " + from.string());
        return ImportResult::kRefused;
    }
    Json::Value doc;
    // The text already parsed inside CheckPatternText, so this result is not checked again.
    ParseJsonText(text, doc);
    // A valid file with no data folder gives kWriteFailed, not kRefused, so the panel shows a
    // store failure.
    if (dataFolder_.empty()) return ImportResult::kWriteFailed;
    // A whole pattern keeps its text as it came; a short one is filled.
    const bool written =
        CompletePattern(doc) ? WriteJsonFile(GunPath(gun), doc) : WriteTextFile(GunPath(gun), text);
    return written ? ImportResult::kDone : ImportResult::kWriteFailed;
}

bool ShootPatternFiles::Export(int gun, const fs::path& to) const {
    std::error_code error;
    // Only a regular file is exported, and an empty text is also refused.
    if (!fs::is_regular_file(GunPath(gun), error)) return false;
    const std::string text = ReadJsonFile(GunPath(gun));
    return !text.empty() && WriteTextFile(to, text);
}

}  // namespace halvorn::recoil
