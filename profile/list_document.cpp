/*
 * ListDocument reads one JSON index file and keeps the last document that held a list in good_, so
 * damage found during a run is answered with that copy. brokenOnDisk_ records whether the last
 * Load saw text that is not a list; Store then keeps a ".broken" copy through KeepDamagedFile
 * before writing over it. FilesToList rebuilds entries from the folder's files when no good copy
 * exists.
 */
#include "profile/list_document.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/fs/file_name.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "profile/json_fields.h"
#include "profile/text_utils.h"

namespace halvorn {
namespace {

const char* WhatOf(DamagedFile kind) {
    return kind == DamagedFile::kMacroIndex ? "macro index" : "profile list";
}

}  // namespace

ListDocument::ListDocument(std::filesystem::path path, std::string entriesKey, DamagedFile kind)
    : path_(std::move(path)), entriesKey_(std::move(entriesKey)), kind_(kind) {}

bool ListDocument::IsList(const Json::Value& doc) const {
    return doc.isObject() && doc[entriesKey_].isArray();
}

Json::Value ListDocument::Load() {
    const std::string text = ReadJsonFile(path_);
    Json::Value disk;
    const bool parsed = !text.empty() && ParseJsonText(text, disk);
    if (parsed && IsList(disk)) {
        Remember(disk);
        brokenOnDisk_ = false;
        return disk;
    }
    // Text that parsed as an object without the entries has nothing a list
    // would lose; anything else is kept aside before it is replaced.
    const Json::Value& view = disk;
    // A missing or empty file is not broken, and neither is an object whose entries member is
    // absent. Unparsable text, a non-object, or entries of the wrong type such as {"MacroInfo": 5}
    // all count as broken. The const view avoids the non-const operator[], which would insert a
    // null member into disk.
    brokenOnDisk_ = !text.empty() && !(parsed && view.isObject() && view[entriesKey_].isNull());
    if (haveGood_) {
        Trace(std::string(WhatOf(kind_)) +
              " unreadable, using the last one read: " + path_.string());
        // Put right at once, so the damage is kept aside and told now.
        if (brokenOnDisk_) Store(good_);
        return good_;
    }
    // With no good copy, a readable object is returned so the caller can add entries and keep its
    // other members; anything else gives null.
    return parsed && disk.isObject() ? disk : Json::Value();
}

bool ListDocument::Store(const Json::Value& doc) {
    if (brokenOnDisk_ && !KeepDamagedFile(kind_, path_)) {
        Trace(std::string("the damaged ") + WhatOf(kind_) + " is not replaced: no copy of it");
        return false;
    }
    if (!WriteJsonFile(path_, doc)) {
        Trace(std::string("cannot write the ") + WhatOf(kind_) + " " + path_.string());
        return false;
    }
    // Only a document that was actually written or accepted becomes the new good copy.
    Remember(doc);
    brokenOnDisk_ = false;
    return true;
}

void ListDocument::Remember(const Json::Value& doc) {
    good_ = doc;
    haveGood_ = true;
}

std::vector<ListedFile> FilesToList(const std::filesystem::path& folder, std::string_view extension,
                                    const char* nameKey) {
    std::vector<ListedFile> files;
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder give a shorter list and a trace
    // instead of an exception.
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        const std::string file = it->path().filename().string();
        // The name must be longer than the extension, so a bare ".mac" with an empty id is
        // skipped.
        if (file.size() <= extension.size() || !file.ends_with(extension)) continue;
        std::string id = file.substr(0, file.size() - extension.size());
        if (IsPlainFileName(id)) files.push_back({std::move(id), {}});
    }
    if (error) Trace("cannot list " + folder.string() + ": " + error.message());
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.id < b.id; });

    // Only earlier entries are checked, so files with lower ids keep their names.
    auto taken = [&](std::string_view name, std::size_t before) {
        for (std::size_t i = 0; i < before; ++i) {
            if (SameTextIgnoringCase(files[i].name, name)) return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Json::Value doc = ReadJsonValue(folder / (files[i].id + std::string(extension)));
        std::string name = doc.isObject() ? ReadString(doc, nameKey) : std::string();
        if (IsBlank(name)) name = files[i].id;
        // Suffixes pile up. For names "A", "a", "a", the second becomes "a(1)"; the third tries
        // "a(1)", which is taken, and ends as "a(1)(2)".
        for (int n = 1; taken(name, i); ++n) name += "(" + std::to_string(n) + ")";
        files[i].name = std::move(name);
    }
    return files;
}

}  // namespace halvorn
