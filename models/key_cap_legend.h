#pragma once

// The short name a key cap of the keyboard picture shows for a function the
// key was given: the legend of the key that does it ("A", "Ctrl"),
// modifiers as letters before it ("C+C" for Ctrl+C), "M" and the macro's
// number (from 1), a few letters for the media, system and mouse functions,
// "Off" for a key switched off. Short enough for a one-unit cap; the
// tooltip carries the full description.

#include <functional>
#include <string>

#include "profile/profile_records.h"

namespace halvorn::keyboard {

// The legend of the picture's key whose own code is `code`; empty when the
// picture has no such key.
using LegendOfFn = std::function<std::string(const KeyCode& code)>;

// Empty for a function without a short name (the cap keeps its legend).
std::string KeyCapLegend(const KeyCode& assignment, const LegendOfFn& legendOf);

}  // namespace halvorn::keyboard
