#pragma once

// The background the user chose in the skin frame, kept in "main.ini" in
// the user data folder (section SKINIMAGE) so that the next start shows it
// again: FLAGS 0 the skin's own background, 1 an image (IMAGE: a skin image
// or a file of the user's, by full path), 2 a plain colour (COLOR,
// "#AARRGGBB"). Other sections and keys of the file are kept.

#include <filesystem>
#include <string>
#include <utility>

#include "platform/ui/geometry.h"

namespace halvorn {

struct SkinChoice {
    enum class Kind { kDefault = 0, kImage = 1, kColour = 2 };
    Kind kind = Kind::kDefault;
    std::string image;   // kImage
    ui::Color colour{};  // kColour

    static SkinChoice Image(std::string path) {
        SkinChoice choice;
        choice.kind = Kind::kImage;
        choice.image = std::move(path);
        return choice;
    }
    static SkinChoice Colour(ui::Color colour) {
        SkinChoice choice;
        choice.kind = Kind::kColour;
        choice.colour = colour;
        return choice;
    }

    bool operator==(const SkinChoice&) const = default;
};

inline constexpr const char* kSkinChoiceFile = "main.ini";

// The choice in `file`; the default when the file is missing or says
// nothing usable (an unknown flag, an image flag without an image).
SkinChoice ReadSkinChoice(const std::filesystem::path& file);
// False (traced) when the file cannot be written; the old one then stays.
bool WriteSkinChoice(const std::filesystem::path& file, const SkinChoice& choice);

}  // namespace halvorn
