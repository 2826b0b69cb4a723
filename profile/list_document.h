#pragma once

// One small index file whose member `entries` is an array ("ProfileList.ini",
// "macro.config"): read before every change and written right after it. When
// the file turns unreadable during a run the last good copy read or written
// takes its place at once, and text that is not such a document is kept as
// "<file>.broken" (and reported, see file_damage.h) before it is replaced, so
// nothing the user had is lost.

#include <json/value.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "profile/file_damage.h"

namespace halvorn {

class ListDocument {
public:
    ListDocument(std::filesystem::path path, std::string entriesKey, DamagedFile kind);

    const std::filesystem::path& Path() const { return path_; }

    // The file's document when it holds an object with an `entries` array;
    // else the last good one (written over the damaged file); else the
    // readable object without entries (its other members are kept), or null.
    Json::Value Load();

    // Writes `doc` (atomically); false when it could not be written, or when
    // the damaged text on disk could not be kept aside first.
    bool Store(const Json::Value& doc);

    // `doc` becomes the last good document without being written.
    void Remember(const Json::Value& doc);
    // Load reads the file alone again, as at the first start.
    void Forget() { haveGood_ = false; }

    bool IsList(const Json::Value& doc) const;
    // Whether the last Load found text that is not a list.
    bool BrokenOnDisk() const { return brokenOnDisk_; }

private:
    std::filesystem::path path_;
    std::string entriesKey_;
    DamagedFile kind_;
    Json::Value good_;
    bool haveGood_ = false;
    bool brokenOnDisk_ = false;  // the file holds text that is not a list
};

// A file of the folder that a lost index can list again.
struct ListedFile {
    std::string id;    // the file name without its extension
    std::string name;  // the name to show
};

// The files "<id><extension>" of `folder` whose id is a plain file name, in
// id order: ids are the time stamps of their creation, so this is the order
// in which they were made. Each is named by its string member `nameKey` when
// it holds a non-blank one, else by its id; "(1)", "(2)", ... are appended
// while a name is taken (ignoring case).
std::vector<ListedFile> FilesToList(const std::filesystem::path& folder, std::string_view extension,
                                    const char* nameKey);

}  // namespace halvorn
