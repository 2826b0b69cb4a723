/*
 * Reads and writes the skin choice in an INI-style text file by scanning lines. ReadSkinChoice
 * follows the current section header and takes FLAGS, IMAGE and COLOR only inside SKINIMAGE, a
 * later line overriding an earlier one. WriteSkinChoice copies every other line through, drops
 * those three keys from SKINIMAGE and writes fresh ones after the section's first header, or
 * appends the section when it is absent.
 */
#include "app/skin_choice.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/fs/json_file.h"
#include "platform/trace/trace.h"
#include "platform/ui/control.h"

namespace halvorn {

namespace {

constexpr std::string_view kSection = "SKINIMAGE";

// Strips spaces and tabs at both ends plus a trailing carriage return, so CRLF line ends compare
// equal.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A missing or unreadable file yields no lines: reading then gives the default choice, and writing
// starts from nothing.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The section a line opens, or none.
bool SectionOf(std::string_view line, std::string& name) {
    line = Trimmed(line);
    // Needs both brackets; the inside is trimmed too, so "[ SKINIMAGE ]" opens SKINIMAGE and "[]"
    // an empty name.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    name = std::string(Trimmed(line.substr(1, line.size() - 2)));
    return true;
}

std::string ColourText(ui::Color colour) {
    char text[16];
    // Eight uppercase hex digits: 0xFF102030 becomes "#FF102030", ten characters plus the
    // terminator in a buffer of 16.
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace

SkinChoice ReadSkinChoice(const std::filesystem::path& file) {
    std::string section;
    std::string flags;
    std::string image;
    std::string colour;
    for (const std::string& line : ReadLines(file)) {
        std::string name;
        if (SectionOf(line, name)) {
            section = name;
            continue;
        }
        if (section != kSection) continue;
        // Lines without '=' are skipped; key and value are trimmed, so "IMAGE = a.png" gives
        // "a.png".
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key = Trimmed(std::string_view(line).substr(0, equals));
        const std::string value(Trimmed(std::string_view(line).substr(equals + 1)));
        if (key == "FLAGS") flags = value;
        if (key == "IMAGE") image = value;
        if (key == "COLOR") colour = value;
    }
    SkinChoice choice;
    // The flag is compared as exact text, so "01" or an unknown flag leaves the default; the value
    // of the other kind is ignored.
    if (flags == "1" && !image.empty()) {
        choice.kind = SkinChoice::Kind::kImage;
        choice.image = image;
    } else if (flags == "2" && !colour.empty()) {
        choice.kind = SkinChoice::Kind::kColour;
        choice.colour = ui::ParseColor(colour);
    }
    return choice;
}

bool WriteSkinChoice(const std::filesystem::path& file, const SkinChoice& choice) {
    // FLAGS is the enum's number, the form ReadSkinChoice compares against; the unused kind's key
    // is written empty.
    std::vector<std::string> ours{
        "FLAGS=" + std::to_string(static_cast<int>(choice.kind)),
        "IMAGE=" + (choice.kind == SkinChoice::Kind::kImage ? choice.image : std::string()),
        "COLOR=" +
            (choice.kind == SkinChoice::Kind::kColour ? ColourText(choice.colour) : std::string()),
    };
    // Everything else in the file stays as it was; our section is written anew.
    std::ostringstream out;
    std::string section;
    bool written = false;
    for (const std::string& line : ReadLines(file)) {
        std::string name;
        if (SectionOf(line, name)) {
            section = name;
            out << line << '\n';
            // Only the first SKINIMAGE header gets the new entries; under a repeated one the old
            // keys are still dropped.
            if (section == kSection && !written) {
                for (const std::string& entry : ours) out << entry << '\n';
                written = true;
            }
            continue;
        }
        if (section == kSection) {
            // Without '=' find gives npos, so the whole line is taken as the key.
            const std::string_view key = Trimmed(std::string_view(line).substr(0, line.find('=')));
            if (key == "FLAGS" || key == "IMAGE" || key == "COLOR") continue;
        }
        out << line << '\n';
    }
    if (!written) {
        out << '[' << kSection << "]\n";
        for (const std::string& entry : ours) out << entry << '\n';
    }
    if (!WriteTextFile(file, out.str())) {
        Trace("the skin choice could not be written to " + file.string());
        return false;
    }
    return true;
}

}  // namespace halvorn
