#pragma once

// The effect list of a device kind, read from "default_light.json": what
// the lighting panel offers and the codes the device stores by SelectItem.

#include <string>

namespace halvorn {

struct EffectListEntry {
    std::string name;  // "LightName", a language key
    bool visible = false;
    int code = 0;  // "value"
};

}  // namespace halvorn
