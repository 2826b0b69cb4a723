#pragma once

// Stored files that could not be read as the document they should be. Before
// such a file is replaced its text is kept as "<file>.broken", and the damage
// is recorded here for whoever tells the user (the main window, once it is
// shown). The record is made when the copy is made, so a damaged file is
// reported once: not on every re-read, and not at the next start when the
// copy already holds the same text.
//
// The log is process-wide, as the files are opened by many short-lived
// readers (profile lists, macro stores, profile objects); any thread.

#include <filesystem>
#include <functional>
#include <vector>

namespace halvorn {

enum class DamagedFile {
    kProfileList,  // rebuilt from the profile files in its folder
    kMacroIndex,   // rebuilt from the ".mac" files in its folder
    kProfile,      // replaced by the defaults
};

struct FileDamage {
    DamagedFile kind = DamagedFile::kProfile;
    std::filesystem::path file;
    std::filesystem::path copy;  // where the damaged text is kept

    bool operator==(const FileDamage&) const = default;
};

// Keeps the damaged file's text as its ".broken" copy and records the damage
// when the copy is new. False when no copy could be made: the file must then
// not be replaced.
bool KeepDamagedFile(DamagedFile kind, const std::filesystem::path& file);

// The damage recorded since the last call, oldest first, one record a file.
std::vector<FileDamage> TakeFileDamage();

// Called after each new record, on the thread that found the damage (any);
// empty: nobody listens. Whoever tells the user takes the records from there.
void SetFileDamageListener(std::function<void()> listener);

}  // namespace halvorn
