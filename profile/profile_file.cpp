/*
 * Reads and writes one element of a profile document's "Device" array while keeping the rest of
 * the file. ReadProfileDocument parses the file once and decides whether it may be rewritten as it
 * is. LoadProfileElement and StoreProfileElement then place the element and write, but for a
 * document that is not keepable they first need KeepDamagedFile to make a copy, and they write
 * nothing when it fails.
 */
#include "profile/profile_file.h"

#include <system_error>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "profile/file_damage.h"
#include "profile/json_fields.h"

namespace halvorn {

namespace {

// The document as read and whether it can take a new "Device" element
// without losing anything.
struct ProfileDocument {
    Json::Value root;
    bool keepable = true;
};

// A missing or empty file gives a null root that stays keepable, so the first store creates the
// file; text that does not parse is not keepable.
ProfileDocument ReadProfileDocument(const std::filesystem::path& path) {
    ProfileDocument doc;
    const std::string text = ReadJsonFile(path);
    if (text.empty()) {
        Trace("ParseJsonFile: " + path.string());
        return doc;
    }
    if (!ParseJsonText(text, doc.root)) {
        doc.root = Json::Value();
        doc.keepable = false;
        return doc;
    }
    const Json::Value& device = MemberOf(doc.root, "Device");
    // Keepable only for an object root whose "Device" is null or an array; {"Device": 5} would
    // lose its value if an array were put in its place.
    doc.keepable = doc.root.isObject() && (device.isNull() || device.isArray());
    return doc;
}

// Puts `value` at "Device"[index], replacing whatever is in the way.
void PlaceElement(Json::Value& root, const Json::Value& value, Json::ArrayIndex index) {
    ArrayMember(root, "Device")[index] = value;
}

}  // namespace

Json::Value ParseJsonFile(const std::filesystem::path& path) {
    ProfileDocument doc = ReadProfileDocument(path);
    return std::move(doc.root);
}

Json::Value LoadProfileElement(const std::filesystem::path& path,
                               const std::filesystem::path& defaultPath,
                               Json::ArrayIndex deviceIndex) {
    ProfileDocument doc = ReadProfileDocument(path);
    const Json::Value& element = ElementOf(MemberOf(doc.root, "Device"), deviceIndex);
    if (element.isObject()) {
        // Taken out of the document rather than copied: the document is ours.
        Json::Value profile;
        // The swap leaves a null in doc.root, which is discarded on return.
        profile.swap(doc.root["Device"][deviceIndex]);
        return profile;
    }
    // A present element that is not an object, such as a string, counts as damage, so a copy is
    // made before the repair.
    if (!element.isNull()) doc.keepable = false;

    const Json::Value defaults = ParseJsonFile(defaultPath);
    const Json::Value& fallback = ElementOf(MemberOf(defaults, "Device"), deviceIndex);
    Json::Value profile = fallback.isObject() ? fallback : Json::Value();

    if (path.lexically_normal() == defaultPath.lexically_normal()) return profile;
    if (!doc.keepable && !KeepDamagedFile(DamagedFile::kProfile, path)) {
        Trace("the damaged profile is not replaced: no copy of it " + path.string());
        return profile;
    }
    PlaceElement(doc.root, profile, deviceIndex);
    // A failed write is only traced; the defaults are still returned for this run.
    if (!WriteJsonFile(path, doc.root)) Trace("profile repair not written: " + path.string());
    return profile;
}

bool StoreProfileElement(const std::filesystem::path& path, const Json::Value& value,
                         Json::ArrayIndex deviceIndex) {
    ProfileDocument doc = ReadProfileDocument(path);
    if (!doc.keepable && !KeepDamagedFile(DamagedFile::kProfile, path)) return false;
    PlaceElement(doc.root, value, deviceIndex);
    return WriteJsonFile(path, doc.root);
}

}  // namespace halvorn
