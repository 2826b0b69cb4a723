#pragma once

// The four gun files of a mouse ("ShootData_0.Shoot" .. "_3" in its data
// folder) and their defaults of the same names in the program's default
// data: reading, writing, restoring the defaults, importing and exporting.
// Every write replaces the file whole through a temporary file, so a failed
// write leaves the old pattern in place.

#include <json/value.h>

#include <filesystem>
#include <string>

#include "panels/recoil/shoot_pattern.h"

namespace halvorn::recoil {

class ShootPatternFiles {
public:
    ShootPatternFiles() = default;
    ShootPatternFiles(std::filesystem::path dataFolder, std::filesystem::path defaultFolder)
        : dataFolder_(std::move(dataFolder)), defaultFolder_(std::move(defaultFolder)) {}

    static std::string FileName(int gun);
    std::filesystem::path GunPath(int gun) const;
    std::filesystem::path DefaultPath(int gun) const;

    // Gives each gun whose file is missing or unreadable the default's copy;
    // an unreadable file is kept beside it first (KeepBrokenCopy).
    void EnsureFiles() const;

    // The gun's document; null when the file is missing or no JSON.
    Json::Value Read(int gun) const;
    bool Write(int gun, const Json::Value& doc) const;

    // The gun's file becomes the default's text; false (nothing changed)
    // without a default.
    bool Reset(int gun) const;

    // Replaces the gun's file by the file at `from` when CheckPatternText
    // accepts it, filled up to 30 bullets; anything else leaves the gun's
    // file as it was.
    enum class ImportResult { kDone, kRefused, kWriteFailed };
    ImportResult Import(int gun, const std::filesystem::path& from) const;

    // Copies the gun's file's text to `to`; false when there is no file or
    // it cannot be written.
    bool Export(int gun, const std::filesystem::path& to) const;

private:
    std::filesystem::path dataFolder_;
    std::filesystem::path defaultFolder_;
};

}  // namespace halvorn::recoil
