/*
 * Stores macros as ".mac" JSON files in a data folder, named by time-stamp identifiers and listed
 * by name in an index held by a ListDocument. Each public operation reloads the index first, so
 * the file on disk decides and every change is written at once. Load rebuilds a lost index from
 * the macro files. Add and Import share Append, and Save, Read and Export resolve an index to a
 * file through UsableIdentifier. The free functions convert MacroEvent to and from its JSON form,
 * clamping delays to 0..kMaxMacroDelay.
 */
#include "profile/macro_store.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

#include "platform/fs/file_name.h"
#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "profile/json_fields.h"
#include "profile/text_utils.h"

namespace halvorn {
namespace fs = std::filesystem;
namespace {

constexpr const char* kEntries = "MacroInfo";
constexpr const char* kName = "MacroName";
constexpr const char* kGuid = "Guid";
constexpr int kVersion = 64;
// Far above 4000 events; refuses a wrong file picked by mistake before it is read.
constexpr std::uintmax_t kMaxImportBytes = 16u << 20;

// Uses the same test as ListDocument::IsList, applied to this store's entries key.
bool IsIndex(const Json::Value& doc) { return doc.isObject() && doc[kEntries].isArray(); }

// A document that is not an index counts 0 entries, so every loop over it runs zero times.
int EntryCount(const Json::Value& doc) {
    return IsIndex(doc) ? static_cast<int>(doc[kEntries].size()) : 0;
}

// Callers check index against EntryCount first. doc is const, so a lookup never inserts members.
const Json::Value& EntryValue(const Json::Value& doc, int index) {
    return doc[kEntries][static_cast<Json::ArrayIndex>(index)];
}

// Gives the name, identifier and version fields for Save, and the whole text for Export when no
// file exists.
Json::Value EmptyMacro(const std::string& name, const std::string& identifier) {
    Json::Value doc(Json::objectValue);
    doc[kName] = name;
    doc[kGuid] = identifier;
    doc["Events"] = Json::Value(Json::arrayValue);
    doc["Version"] = kVersion;
    return doc;
}

}  // namespace

// A string delay skips leading whitespace, gives 0 when blank or negative, accepts one '+', and
// reads digits up to the first non-digit, capping at each step so the value cannot overflow. For
// example, " +120ms" gives 120 and "-5" gives 0. A UInt64 that is not an Int64 is above every int
// range, so it gives the maximum. Doubles are clamped, and any other type gives 0.
int MacroDelayFromJson(const Json::Value& value) {
    if (value.isString()) {
        const std::string text = value.asString();
        std::size_t i = text.find_first_not_of(" \t\r\n\v\f");
        if (i == std::string::npos) return 0;
        if (text[i] == '-') return 0;
        if (text[i] == '+') ++i;
        long long delay = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            delay = std::min<long long>(delay * 10 + (text[i] - '0'), kMaxMacroDelay);
        }
        return static_cast<int>(delay);
    }
    if (value.isInt64())
        return static_cast<int>(std::clamp<Json::Int64>(value.asInt64(), 0, kMaxMacroDelay));
    if (value.isUInt64()) return kMaxMacroDelay;
    if (value.isDouble()) {
        return static_cast<int>(std::clamp(value.asDouble(), 0.0, double{kMaxMacroDelay}));
    }
    return 0;
}

Json::Value MacroEventToJson(const MacroEvent& event) {
    Json::Value value(Json::objectValue);
    value["Action"] = event.action == MacroAction::kUp ? "up" : "down";
    value["Type"] = event.type;
    value["Button"] = event.button;
    // The delay is written as a clamped string, which the string branch above reads back
    // unchanged.
    value["Delay"] = std::to_string(std::clamp(event.delay, 0, kMaxMacroDelay));
    return value;
}

MacroEvent MacroEventFromJson(const Json::Value& value) {
    MacroEvent event;
    if (!value.isObject()) return event;
    // Any action other than "up", including a missing one, reads as down.
    event.action = ReadString(value, "Action") == "up" ? MacroAction::kUp : MacroAction::kDown;
    event.type = ReadInt<int>(value, "Type");
    event.button = ReadInt<int>(value, "Button");
    event.delay = MacroDelayFromJson(value["Delay"]);
    return event;
}

// A null clock falls back to the system clock.
MacroStore::MacroStore(fs::path dataFolder, std::string indexFileName, Clock clock)
    : dataFolder_(std::move(dataFolder)),
      indexFileName_(std::move(indexFileName)),
      clock_(clock ? std::move(clock) : Clock(&std::chrono::system_clock::now)),
      document_(dataFolder_ / indexFileName_, kEntries, DamagedFile::kMacroIndex) {}

fs::path MacroStore::MacroPath(const std::string& identifier) const {
    return dataFolder_ / (identifier + ".mac");
}

Json::Value MacroStore::Load() {
    Json::Value doc = document_.Load();
    if (document_.IsList(doc)) return doc;
    // The index is lost, the macros are not: each ".mac" file is listed again
    // under its own name. Other members of a readable document are kept.
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    Json::Value& entries = doc[kEntries] = Json::Value(Json::arrayValue);
    for (const ListedFile& file : FilesToList(dataFolder_, ".mac", kName)) {
        Json::Value entry(Json::objectValue);
        entry[kName] = file.name;
        entry[kGuid] = file.id;
        entries.append(entry);
    }
    // An empty folder with a missing index writes nothing, so reading alone never creates the
    // index file. A broken file is always rewritten so that its copy is kept and reported.
    if (!entries.empty() || document_.BrokenOnDisk()) {
        Trace("macro index rebuilt from " + std::to_string(entries.size()) + " macro files in " +
              dataFolder_.string());
        // If the write fails, the rebuilt document is still remembered, so later loads in this run
        // use it instead of rebuilding again.
        if (!document_.Store(doc)) document_.Remember(doc);
    }
    return doc;
}

// An out-of-range index, or a Guid that is not a plain file name, gives an empty identifier, which
// every caller treats as invalid.
std::string MacroStore::UsableIdentifier(const Json::Value& doc, int index) const {
    if (index < 0 || index >= EntryCount(doc)) return {};
    std::string identifier = ReadString(EntryValue(doc, index), kGuid);
    if (IsPlainFileName(identifier)) return identifier;
    Trace("macro entry " + std::to_string(index) + " does not name a plain file: \"" + identifier +
          "\"");
    return {};
}

std::vector<std::string> MacroStore::Names() {
    const Json::Value doc = Load();
    std::vector<std::string> names;
    for (int i = 0; i < EntryCount(doc); ++i)
        names.push_back(ReadString(EntryValue(doc, i), kName));
    return names;
}

int MacroStore::Count() { return EntryCount(Load()); }

std::string MacroStore::IdentifierAt(int index) { return UsableIdentifier(Load(), index); }

fs::path MacroStore::MacroPathAt(int index) {
    const std::string identifier = IdentifierAt(index);
    return identifier.empty() ? fs::path() : MacroPath(identifier);
}

// Appends a new entry, with `text` as its ".mac" file when given; the file
// is written before the index so that a failure leaves neither behind.
MacroResult MacroStore::Append(Json::Value& doc, const std::string* text) {
    if (EntryCount(doc) >= kMaxMacros) return MacroResult::kRefused;
    auto taken = [&](std::string_view name) {
        for (int i = 0; i < EntryCount(doc); ++i) {
            if (SameTextIgnoringCase(ReadString(EntryValue(doc, i), kName), name)) return true;
        }
        return false;
    };
    // The first free default name ignoring case: with "Macro_1" and "macro_2" present this picks
    // "macro_3".
    std::string name = "macro_1";
    for (int n = 2; taken(name); ++n) name = "macro_" + std::to_string(n);
    // A candidate is taken when the index already uses it, when its file exists, or when checking
    // for the file fails. An empty result means no free name was found.
    const std::string identifier = FreeTimeStampName(clock_(), [&](const std::string& candidate) {
        for (int i = 0; i < EntryCount(doc); ++i) {
            if (ReadString(EntryValue(doc, i), kGuid) == candidate) return true;
        }
        std::error_code error;
        return fs::exists(MacroPath(candidate), error) || error;
    });
    if (identifier.empty()) return MacroResult::kWriteFailed;

    const fs::path file = MacroPath(identifier);
    // Add passes no text, so only the entry is made; Save and Export cope with the missing file.
    if (text != nullptr && !WriteTextFile(file, *text)) {
        Trace("cannot write the macro file " + file.string());
        return MacroResult::kWriteFailed;
    }
    Json::Value entry(Json::objectValue);
    entry[kName] = name;
    entry[kGuid] = identifier;
    doc[kEntries].append(entry);
    // A failed index write removes the file just written, so neither is left behind.
    if (!document_.Store(doc)) {
        std::error_code error;
        if (text != nullptr) fs::remove(file, error);
        return MacroResult::kWriteFailed;
    }
    return MacroResult::kDone;
}

MacroResult MacroStore::Add() {
    Json::Value doc = Load();
    return Append(doc, nullptr);
}

// The checks run in order: index, then blank name, then taken. The entry's own name is compared
// too, so renaming to the current name in any case gives kTaken.
MacroRenameResult MacroStore::Rename(int index, std::string_view name) {
    Json::Value doc = Load();
    if (UsableIdentifier(doc, index).empty()) return MacroRenameResult::kInvalid;
    if (IsBlank(name)) return MacroRenameResult::kBlank;
    for (int i = 0; i < EntryCount(doc); ++i) {
        if (SameTextIgnoringCase(ReadString(EntryValue(doc, i), kName), name))
            return MacroRenameResult::kTaken;
    }
    doc[kEntries][static_cast<Json::ArrayIndex>(index)][kName] = std::string(name);
    return document_.Store(doc) ? MacroRenameResult::kRenamed : MacroRenameResult::kWriteFailed;
}

MacroResult MacroStore::Delete(int index) {
    Json::Value doc = Load();
    const std::string identifier = UsableIdentifier(doc, index);
    if (identifier.empty()) return MacroResult::kInvalid;
    Json::Value removed;
    doc[kEntries].removeIndex(static_cast<Json::ArrayIndex>(index), &removed);
    if (!document_.Store(doc)) return MacroResult::kWriteFailed;
    // The file is removed only after the index is stored and only when no remaining entry shares
    // its Guid, so a failed write leaves the file in place.
    for (int i = 0; i < EntryCount(doc); ++i) {
        if (ReadString(EntryValue(doc, i), kGuid) == identifier) return MacroResult::kDone;
    }
    std::error_code error;
    fs::remove(MacroPath(identifier), error);
    if (error) Trace("cannot delete macro file: " + error.message());
    return MacroResult::kDone;
}

MacroResult MacroStore::Save(int index, const std::vector<MacroEvent>& events) {
    const Json::Value doc = Load();
    const std::string identifier = UsableIdentifier(doc, index);
    if (identifier.empty()) return MacroResult::kInvalid;
    const fs::path file = MacroPath(identifier);
    // Members already in the file are kept. Name, Guid and Version come from the index, and the
    // events are replaced as a whole.
    Json::Value macro = ReadJsonValue(file);
    if (!macro.isObject()) macro = Json::Value(Json::objectValue);
    const Json::Value fresh = EmptyMacro(ReadString(EntryValue(doc, index), kName), identifier);
    for (const char* key : {kName, kGuid, "Version"}) macro[key] = fresh[key];
    Json::Value& list = macro["Events"] = Json::Value(Json::arrayValue);
    for (const MacroEvent& event : events) list.append(MacroEventToJson(event));
    return WriteJsonFile(file, macro) ? MacroResult::kDone : MacroResult::kWriteFailed;
}

std::vector<MacroEvent> MacroStore::Read(int index) {
    const std::string identifier = IdentifierAt(index);
    std::vector<MacroEvent> events;
    if (identifier.empty()) return events;
    const Json::Value macro = ReadJsonValue(MacroPath(identifier));
    // Events that are not objects are skipped rather than read as defaults.
    if (!macro.isObject() || !macro["Events"].isArray()) return events;
    for (const Json::Value& value : macro["Events"]) {
        if (value.isObject()) events.push_back(MacroEventFromJson(value));
    }
    return events;
}

// The size is checked before reading, and a directory or missing path fails there. The text is
// parsed only to check that it is an object, then stored byte for byte as the new file.
MacroResult MacroStore::Import(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxImportBytes) {
        Trace("macro file unreadable or too large: " + path.string());
        return MacroResult::kInvalid;
    }
    const std::string text = ReadJsonFile(path);
    Json::Value parsed;
    if (!ParseJsonText(text, parsed) || !parsed.isObject()) {
        Trace("not a macro file: " + path.string());
        return MacroResult::kInvalid;
    }
    Json::Value doc = Load();
    return Append(doc, &text);
}

MacroResult MacroStore::Export(int index, const fs::path& path) {
    const Json::Value doc = Load();
    const std::string identifier = UsableIdentifier(doc, index);
    if (identifier.empty()) return MacroResult::kInvalid;
    std::string text = ReadJsonFile(MacroPath(identifier));
    // A missing or empty macro file is exported as a minimal macro under the entry's name.
    if (text.empty()) {
        text = StyledJsonText(EmptyMacro(ReadString(EntryValue(doc, index), kName), identifier));
    }
    return WriteTextFile(path, text) ? MacroResult::kDone : MacroResult::kWriteFailed;
}

}  // namespace halvorn
