/*
 * Loads the UI data shared by all windows from skin files and keeps every window up to date with
 * it. ReadSkinFile reads a size-limited file whole, LoadXmlFile parses it and traces any failure,
 * and ResourceIndex and LanguageTable fill their maps from the parsed tree. ControlFactory stores
 * each creator under a lower-case key and looks names up in two forms. UiContext owns these
 * objects, the scale and the list of registered paint managers, which SetDpi and ReloadTexts walk
 * over a copy of.
 */
#include "platform/ui/ui_context.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/trace/trace.h"
#include "platform/ui/control.h"
#include "platform/ui/controls/builtin_controls.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/xml.h"

namespace halvorn::ui {

namespace {

std::optional<XmlElement> LoadXmlFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = ReadSkinFile(file);
    if (!text) {
        // Every failure is traced with the file name and returns nullopt, so callers only need to
        // test for a value.
        Trace("skin: cannot read " + file.string());
        return std::nullopt;
    }
    XmlParse parsed = ParseXml(*text);
    if (!parsed.root) {
        Trace("skin: " + file.string() + ": " + parsed.error);
        return std::nullopt;
    }
    return std::move(parsed.root);
}

// Items at any depth: res.xml files group them by kind.
void CollectItems(const XmlElement& element,
                  std::map<std::string, std::string, std::less<>>& entries) {
    // A later Item with the same name replaces an earlier one. An Item lacking a name or a file
    // (or path) is skipped, but its children are still searched.
    for (const XmlElement& child : element.children) {
        if (child.name == "Item") {
            const std::string* name = child.Attribute("name");
            const std::string* file = child.Attribute("file");
            if (!file) file = child.Attribute("path");
            if (name && file && !name->empty()) entries[*name] = *file;
        }
        CollectItems(child, entries);
    }
}

// "CLightControlUI" -> "lightcontrol", "COvantisUSBDevice" -> "ovantisusbdevice".
std::string FactoryKey(std::string_view name) {
    // Only a 'C' followed by a capital counts as the prefix, so "Combo" keeps its C. "UI" is
    // dropped only after that prefix and only when something remains, so "CUI" becomes "ui".
    if (name.size() > 1 && name[0] == 'C' && std::isupper(static_cast<unsigned char>(name[1]))) {
        name.remove_prefix(1);
        if (name.size() > 2 && name.ends_with("UI")) name.remove_suffix(2);
    }
    return AsciiLower(name);
}

}  // namespace

std::optional<std::string> ReadSkinFile(const std::filesystem::path& file) {
    std::error_code ec;
    // Anything but a regular file, a size that cannot be read, or a size above kMaxSkinFileBytes
    // is refused before reading starts.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxSkinFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The text is trimmed to what was actually read, in case the file shrank after its size was
    // taken. A short read only sets eof and fail; bad() marks a real read error.
    text.resize(static_cast<size_t>(in.gcount()));
    if (in.bad()) return std::nullopt;
    return text;
}

// ---------------------------------------------------------------------------

bool ResourceIndex::Load(const std::filesystem::path& file) {
    // Cleared first, so a failed load leaves an empty index rather than the old one.
    entries_.clear();
    const std::optional<XmlElement> root = LoadXmlFile(file);
    if (!root) return false;
    CollectItems(*root, entries_);
    return true;
}

std::string ResourceIndex::Resolve(std::string_view nameOrFile) const {
    const auto it = entries_.find(nameOrFile);
    // Names are matched exactly, including case.
    return it == entries_.end() ? std::string(nameOrFile) : it->second;
}

// ---------------------------------------------------------------------------

bool LanguageTable::LoadFile(const std::filesystem::path& file) {
    const std::optional<XmlElement> root = LoadXmlFile(file);
    if (!root) return false;
    std::map<std::string, std::string, std::less<>> texts;
    // Only direct Text children of the root are read, unlike res.xml items. The table is replaced
    // whole, so ids missing from the new file no longer resolve.
    for (const XmlElement& child : root->children) {
        if (child.name != "Text") continue;
        const std::string* id = child.Attribute("id");
        if (!id || id->empty()) continue;
        // value="..." or, for long texts, the element's content.
        const std::string* value = child.Attribute("value");
        // An empty value= attribute still wins over the element's content, and a repeated id keeps
        // its last text.
        texts[*id] = value ? *value : child.text;
    }
    texts_ = std::move(texts);
    // Without a name attribute the previous language name stays.
    if (const std::string* name = root->Attribute("name")) name_ = *name;
    return true;
}

std::string LanguageTable::Text(std::string_view id) const {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string(id) : it->second;
}

bool LanguageTable::Has(std::string_view id) const { return texts_.find(id) != texts_.end(); }

// ---------------------------------------------------------------------------

void ControlFactory::Register(std::string_view className, Creator creator) {
    // An empty name or an empty creator is ignored rather than registered.
    if (className.empty() || !creator) return;
    creators_[FactoryKey(className)] = std::move(creator);
}

std::unique_ptr<CControlUI> ControlFactory::Create(std::string_view className) const {
    // The name is tried lower-cased, then in its C++-name form. So "Button", "button" and
    // "CButtonUI" all find a creator registered as either "Button" or "CButtonUI".
    auto it = creators_.find(AsciiLower(className));
    if (it == creators_.end()) it = creators_.find(FactoryKey(className));
    if (it == creators_.end()) return nullptr;
    return it->second();
}

bool ControlFactory::Knows(std::string_view className) const {
    return creators_.contains(AsciiLower(className)) || creators_.contains(FactoryKey(className));
}

// ---------------------------------------------------------------------------

UiContext::UiContext() { RegisterBuiltinControls(factory_); }

UiContext::~UiContext() = default;

void UiContext::SetSkinFolder(std::filesystem::path folder) { skinFolder_ = std::move(folder); }

std::filesystem::path UiContext::SkinPath(std::string_view relative) const {
    std::string name(relative);
    // Backslashes become slashes first, so "XML\\main.xml" resolves to <skin>/XML/main.xml on any
    // system.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::filesystem::path path(name);
    if (path.is_absolute()) return path;
    return skinFolder_ / path;
}

bool UiContext::SetDpi(int dpi) {
    // Only these exact values are accepted; a refused value leaves the scale and every window
    // unchanged.
    static constexpr int kAllowed[] = {48, 72, 96, 120, 144, 168, 192};
    if (std::find(std::begin(kAllowed), std::end(kAllowed), dpi) == std::end(kAllowed)) {
        return false;
    }
    // Setting the present value succeeds without any window laying out again.
    if (dpi == dpi_) return true;
    dpi_ = dpi;
    // A copy: a window may open or close while it lays out again.
    const std::vector<CPaintManagerUI*> managers = managers_;
    for (CPaintManagerUI* manager : managers) {
        // A manager removed during an earlier manager's ScaleChanged is skipped. One added during
        // the loop is not reached this time.
        if (std::find(managers_.begin(), managers_.end(), manager) != managers_.end()) {
            manager->ScaleChanged();
        }
    }
    return true;
}

void UiContext::AddManager(CPaintManagerUI* manager) {
    // Null and already-listed managers are ignored, so each manager appears at most once.
    if (manager && std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) {
        managers_.push_back(manager);
    }
}

// Removes every copy of the pointer; a pointer that is not listed changes nothing.
void UiContext::RemoveManager(CPaintManagerUI* manager) { std::erase(managers_, manager); }

bool UiContext::SwitchLanguage(std::string name, const std::filesystem::path& file) {
    // On failure LoadFile leaves the table as it was, and the language name is not changed either.
    if (!language_.LoadFile(file)) return false;
    language_.SetLanguageName(std::move(name));
    ReloadTexts();
    return true;
}

void UiContext::ReloadTexts() {
    // The same copy-and-recheck walk as in SetDpi, so a window closing while texts reload is
    // skipped.
    const std::vector<CPaintManagerUI*> managers = managers_;
    for (CPaintManagerUI* manager : managers) {
        if (std::find(managers_.begin(), managers_.end(), manager) != managers_.end()) {
            manager->ReloadTexts();
        }
    }
}

}  // namespace halvorn::ui
