/*
 * Converts a device's Faults to and from the JSON of the hub's "faults" operation. ApplyFaultsJson
 * edits a copy and assigns it back only after every key has passed, so one bad key leaves all the
 * faults unchanged, even those named by keys that were already accepted.
 */
#include "tools/vdev/hub_faults.h"

#include <chrono>
#include <cstdint>

namespace halvorn::vdev {

Json::Value FaultsToJson(const Faults& faults) {
    Json::Value json(Json::objectValue);
    json["silentReplies"] = faults.silentReplies;
    json["wrongCommandReplies"] = faults.wrongCommandReplies;
    json["strayReplies"] = faults.strayReplies;
    json["rejectReplies"] = faults.rejectReplies;
    json["rejectStatus"] = faults.rejectStatus;
    json["unreachableReplies"] = faults.unreachableReplies;
    json["unplugAfterRequests"] = faults.unplugAfterRequests;
    json["latencyUs"] = static_cast<Json::Int64>(faults.latency.count());
    return json;
}

bool ApplyFaultsJson(const Json::Value& json, Faults& faults, std::string& error) {
    // A missing or null "faults" value means no change and counts as success.
    if (json.isNull()) return true;
    if (!json.isObject()) {
        error = "faults must be a JSON object";
        return false;
    }
    Faults next = faults;
    // "reset" is applied before any other key, whatever its position in the object, so {"reset":
    // true, "silentReplies": 2} leaves the defaults except silentReplies 2.
    if (json.isMember("reset")) {
        if (!json["reset"].isBool()) {
            error = "reset must be true or false";
            return false;
        }
        if (json["reset"].asBool()) next = Faults{};
    }
    // Pointers to members let one loop validate and set every integer counter. Each counter has
    // its own minimum: -1 for unplugAfterRequests and 0 for the rest.
    struct Counter {
        const char* key;
        int Faults::*field;
        int min;
    };
    static constexpr Counter kCounters[] = {
        {"silentReplies", &Faults::silentReplies, 0},
        {"wrongCommandReplies", &Faults::wrongCommandReplies, 0},
        {"strayReplies", &Faults::strayReplies, 0},
        {"rejectReplies", &Faults::rejectReplies, 0},
        {"unreachableReplies", &Faults::unreachableReplies, 0},
        {"unplugAfterRequests", &Faults::unplugAfterRequests, -1},
    };
    for (const std::string& key : json.getMemberNames()) {
        const Json::Value& value = json[key];
        // Already handled above, and must not be reported as unknown.
        if (key == "reset") continue;
        bool known = false;
        for (const Counter& counter : kCounters) {
            if (key != counter.key) continue;
            known = true;
            if (!value.isInt() || value.asInt() < counter.min) {
                error = key + " must be an integer of at least " + std::to_string(counter.min);
                return false;
            }
            next.*counter.field = value.asInt();
        }
        if (key == "rejectStatus") {
            known = true;
            // Accepts only 0..255, so the cast to uint8_t cannot wrap.
            if (!value.isInt() || value.asInt() < 0 || value.asInt() > 255) {
                error = "rejectStatus must be a byte value";
                return false;
            }
            next.rejectStatus = static_cast<uint8_t>(value.asInt());
        } else if (key == "latencyUs") {
            known = true;
            // Up to ten seconds per report: longer would only look like a hang.
            if (!value.isInt64() || value.asInt64() < 0 || value.asInt64() > 10'000'000) {
                error = "latencyUs must be from 0 to 10000000";
                return false;
            }
            next.latency = std::chrono::microseconds(value.asInt64());
        }
        // A key is known if it matched a counter, rejectStatus or latencyUs.
        if (!known) {
            error = "unknown fault " + key;
            return false;
        }
    }
    faults = next;
    return true;
}

}  // namespace halvorn::vdev
