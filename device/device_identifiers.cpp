/*
 * Decides which vendor and product identifiers each device kind uses and puts them in force. The
 * constructor seeds one entry per kind from the built-in table. AddFile and AddFileText parse
 * device files and overwrite entries kind by kind, tracing each refusal. LoadDeviceIdentifiers
 * reads the system file before the user's so the user's entries win. InstallDeviceIdentifiers
 * copies the result to a process-wide instance, the interface table and the device options.
 */
#include "device/device_identifiers.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "device/device_page_tables.h"
#include "platform/trace/trace.h"

namespace halvorn {

namespace {

// The kinds device files may name, as they name them.
struct FileKind {
    std::string_view name;
    uint16_t kind;
};
// Names are matched exactly and case-sensitively against the Kind string. Keyboard and headset are
// left out so that files cannot set them.
constexpr FileKind kFileKinds[] = {
    {"keyboard-receiver", device_kind::kKeyboardReceiver},
    {"mouse", device_kind::kMouse},
    {"mouse-receiver", device_kind::kMouseReceiver},
    {"mouse-pad", device_kind::kMousePad},
};

// Kinds whose identifiers the table fixes.
bool IsFixedKind(uint16_t kind) {
    return kind == device_kind::kKeyboard || kind == device_kind::kHeadset;
}

// Gives an identifier from 1 to FFFF, or nothing. A value that is neither an integer nor a string
// stays at -1 and fails the range check.
std::optional<uint16_t> ParseId(const Json::Value& value) {
    long number = -1;
    if (value.isIntegral()) {
        number = value.isInt64() ? static_cast<long>(value.asInt64()) : -1;
    } else if (value.isString()) {
        std::string text = value.asString();
        // A bare "0x" leaves empty text, which the next check refuses.
        if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
        if (text.empty() || text.size() > 4 ||
            !std::all_of(text.begin(), text.end(),
                         [](unsigned char c) { return std::isxdigit(c); })) {
            return std::nullopt;
        }
        // At most four hex digits are read, so the value stays within FFFF: "0x3a17" and "3A17"
        // both read as 3A17.
        number = std::stol(text, nullptr, 16);
    }
    if (number < 1 || number > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(number);
}

std::string Hex4(uint16_t value) {
    char text[5];
    // Lowercase and zero-padded to four digits: 0x3A17 prints as 3a17, 0x1 as 0001.
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

struct Parsed {
    uint16_t kind;
    uint16_t vendorId;
    uint16_t productId;
};

// The file's entries, or the reason it is malformed.
std::optional<std::vector<Parsed>> ParseFile(std::string_view text, std::string& reason) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
        while (!errors.empty() && (errors.back() == '\n' || errors.back() == ' '))
            errors.pop_back();
        reason = "not JSON: " + errors;
        return std::nullopt;
    }
    if (!root.isObject() || !root["Devices"].isArray()) {
        reason = "no \"Devices\" array";
        return std::nullopt;
    }
    std::vector<Parsed> out;
    // The first bad entry refuses the whole file, so no partial list is ever returned.
    for (Json::ArrayIndex i = 0; i < root["Devices"].size(); ++i) {
        const Json::Value& entry = root["Devices"][i];
        const std::string where = "entry " + std::to_string(i) + ": ";
        if (!entry.isObject()) {
            reason = where + "not an object";
            return std::nullopt;
        }
        const Json::Value& kindName = entry["Kind"];
        const FileKind* kind = nullptr;
        for (const FileKind& k : kFileKinds) {
            if (kindName.isString() && kindName.asString() == k.name) kind = &k;
        }
        // The fixed kinds are recognised so that they are refused as such.
        uint16_t code = kind ? kind->kind : 0;
        if (!kind && kindName.isString() && kindName.asString() == "keyboard") {
            code = device_kind::kKeyboard;
        } else if (!kind && kindName.isString() && kindName.asString() == "headset") {
            code = device_kind::kHeadset;
        } else if (!kind) {
            reason = where + "Kind must be keyboard-receiver, mouse, mouse-receiver or mouse-pad";
            return std::nullopt;
        }
        auto vendor = ParseId(entry["Vendor"]);
        auto product = ParseId(entry["Product"]);
        if (!vendor || !product) {
            reason = where + "Vendor and Product must be identifiers from 1 to FFFF";
            return std::nullopt;
        }
        out.push_back({code, *vendor, *product});
    }
    return out;
}

DeviceIdentifiers& Installed() {
    // Built on first use from the built-in table, so the identifiers in force are the table's own
    // until an install replaces them.
    static DeviceIdentifiers ids;
    return ids;
}

}  // namespace

DeviceIdentifiers::DeviceIdentifiers() {
    for (const InterfaceSlot& row : BuiltInInterfaces()) {
        // Only protocol rows seed entries, and only the first such row per kind, because ForKind
        // already finds an entry for any later one.
        if (row.collectionRole != kRoleProtocol || ForKind(row.kind)) continue;
        entries_.push_back({row.kind, row.vendorId, row.productId, IdentifierSource::kBuiltIn, {}});
    }
}

const DeviceIdentifier* DeviceIdentifiers::ForKind(uint16_t kind) const {
    for (const DeviceIdentifier& e : entries_) {
        if (e.kind == kind) return &e;
    }
    return nullptr;
}

bool DeviceIdentifiers::AddFileText(std::string_view text, IdentifierSource source,
                                    const std::filesystem::path& file) {
    std::string reason;
    // The file is parsed in full before any entry changes, so a refused file leaves the entries as
    // they were.
    auto parsed = ParseFile(text, reason);
    if (!parsed) {
        Trace("device file " + file.string() + " refused: " + reason);
        return false;
    }
    for (const Parsed& p : *parsed) {
        const std::string what =
            std::string(DeviceKindName(p.kind)) + " " + Hex4(p.vendorId) + ":" + Hex4(p.productId);
        if (IsFixedKind(p.kind)) {
            Trace("device file " + file.string() + ": entry for the " + what +
                  " refused: the table fixes that kind's identifiers");
            continue;
        }
        // The clash is checked against the entries in force now, including ones this same file
        // already changed. A file entry cannot give a kind the pair another kind holds at that
        // moment.
        const auto clash =
            std::find_if(entries_.begin(), entries_.end(), [&p](const DeviceIdentifier& e) {
                return e.kind != p.kind && e.vendorId == p.vendorId && e.productId == p.productId;
            });
        if (clash != entries_.end()) {
            Trace("device file " + file.string() + ": entry for the " + what +
                  " refused: those are the identifiers of the " +
                  std::string(DeviceKindName(clash->kind)));
            continue;
        }
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&p](const DeviceIdentifier& e) { return e.kind == p.kind; });
        if (entry == entries_.end()) continue;  // every file kind has a row
        *entry = {p.kind, p.vendorId, p.productId, source, file};
        Trace("device file " + file.string() + ": " + what);
    }
    return true;
}

bool DeviceIdentifiers::AddFile(const std::filesystem::path& file, IdentifierSource source) {
    std::error_code error;
    // An error from exists, such as a folder that cannot be searched, also counts as no file and
    // returns true.
    if (!std::filesystem::exists(file, error)) return true;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that exists but cannot be opened leaves the stream failed and is refused whole.
    if (!in) {
        Trace("device file " + file.string() + " refused: cannot be read");
        return false;
    }
    return AddFileText(text.str(), source, file);
}

std::array<InterfaceSlot, kSupportedInterfaceCount> DeviceIdentifiers::Apply() const {
    // Starts from the built-in table and overwrites the ids of every row whose kind has an entry,
    // not just the protocol rows used for seeding.
    std::array<InterfaceSlot, kSupportedInterfaceCount> table = BuiltInInterfaces();
    for (InterfaceSlot& row : table) {
        if (const DeviceIdentifier* ids = ForKind(row.kind)) {
            row.vendorId = ids->vendorId;
            row.productId = ids->productId;
        }
    }
    return table;
}

DeviceIdentifiers LoadDeviceIdentifiers(const std::filesystem::path& defaultData,
                                        const std::filesystem::path& configFolder) {
    DeviceIdentifiers ids;
    if (!defaultData.empty()) {
        // Return values are dropped: a refused file is already traced, and loading goes on with
        // what is there.
        ids.AddFile(defaultData / kDeviceFileName, IdentifierSource::kSystemFile);
    }
    if (!configFolder.empty()) {
        // The user file comes second so that its entries replace the system file's for the same
        // kind.
        ids.AddFile(configFolder / kDeviceFileName, IdentifierSource::kUserFile);
    }
    return ids;
}

void InstallDeviceIdentifiers(const DeviceIdentifiers& ids) {
    Installed() = ids;
    InstallInterfaceTable(ids.Apply());
    for (const DeviceIdentifier& e : ids.Entries()) {
        SetDeviceOptionIdentifiers(e.kind, e.vendorId, e.productId);
    }
}

const DeviceIdentifiers& InstalledDeviceIdentifiers() { return Installed(); }

std::string_view IdentifierSourceName(IdentifierSource source) {
    switch (source) {
        case IdentifierSource::kSystemFile:
            return "system file";
        case IdentifierSource::kUserFile:
            return "user file";
        case IdentifierSource::kBuiltIn:
        default:
            return "built in";
    }
}

std::string_view DeviceFileKindName(uint16_t kind) {
    for (const FileKind& k : kFileKinds) {
        if (k.kind == kind) return k.name;
    }
    return {};
}

}  // namespace halvorn
