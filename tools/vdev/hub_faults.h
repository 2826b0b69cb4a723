#pragma once

// A device's faults as the hub's "faults" operation carries them.

#include <json/value.h>

#include <string>

#include "tools/vdev/faults.h"

namespace halvorn::vdev {

Json::Value FaultsToJson(const Faults& faults);
// Changes the faults named in `json` (the keys of FaultsToJson, "reset"
// first); false with `error` set on an unknown key or a bad value, leaving
// `faults` unchanged.
bool ApplyFaultsJson(const Json::Value& json, Faults& faults, std::string& error);

}  // namespace halvorn::vdev
