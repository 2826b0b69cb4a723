/*
 * Maps a gun's JSON pattern to its bullets and back. Each bullet is a fixed run of
 * kEventsPerBullet events in "Events", laid out by kShape: a button press and a release, an x move
 * and a y move carrying the bullet's amounts, then a zero move on each axis. A move keeps its
 * amount in "Button" and its direction in "Action", where "down" means left for x and up for y.
 * ReadBullet reads the two moves of a run and WriteBullet rewrites the whole run; CheckPatternText
 * and CompletePattern check and pad whole files for import.
 */
#include "panels/recoil/shoot_pattern.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/fs/json_file.h"
#include "profile/json_fields.h"

namespace halvorn::recoil {

namespace {

constexpr const char* kEvents = "Events";
constexpr const char* kDown = "down";
constexpr const char* kUp = "up";

// The event at each place of a bullet: its type, and the fixed button and
// delay of the click and the zero moves (-1: the bullet's own value).
struct EventShape {
    int type;
    const char* action;  // nullptr: the bullet's direction
    int button;
    int delay;
};
// A -1 button marks the two moves that carry x and y. Only the y move's delay is the bullet's own;
// the press waits 10 and the x move 5.
constexpr std::array<EventShape, kEventsPerBullet> kShape{{
    {kMacroMouseButton, kDown, 1, 10},
    {kMacroMouseButton, kUp, 1, 0},
    {kMacroMoveX, nullptr, -1, 5},
    {kMacroMoveY, nullptr, -1, -1},
    {kMacroMoveX, nullptr, 0, 0},
    {kMacroMoveY, nullptr, 0, 0},
}};

void SetEvent(Json::Value& event, const char* action, int type, int button, int delay) {
    AsObject(event);
    event["Action"] = action;
    event["Type"] = type;
    event["Button"] = button;
    event["Delay"] = delay;
}

bool IsInt(const Json::Value& value, int low, int high) {
    if (!value.isIntegral()) return false;
    const auto number = JsonToInt64(value);
    return number && *number >= low && *number <= high;
}

bool EventFits(const Json::Value& event, int place) {
    if (!event.isObject()) return false;
    const Json::Value& action = event["Action"];
    // Every place accepts "down" or "up", the press and release included; only the type must match
    // the place exactly.
    if (!action.isString() || (action.asString() != kDown && action.asString() != kUp)) {
        return false;
    }
    const EventShape& shape = kShape[static_cast<std::size_t>(place)];
    // Button and delay are range-checked at every place against kMaxMove and kMaxDelay, not
    // against kShape's fixed values.
    return IsInt(event["Type"], shape.type, shape.type) && IsInt(event["Button"], 0, kMaxMove) &&
           IsInt(event["Delay"], 0, kMaxDelay);
}

}  // namespace

Bullet ReadBullet(const Json::Value& doc, int bullet) {
    Bullet value;
    const Json::Value& events = MemberOf(doc, kEvents);
    // With six events per bullet, bullet 2 starts at event 12, so its x move is event 14 and its y
    // move event 15.
    const int first = kEventsPerBullet * bullet;
    const Json::Value& x = ElementOf(events, first + 2);
    const Json::Value& y = ElementOf(events, first + 3);
    // Any action other than "down" reads as false, meaning right or down.
    value.left = ReadString(x, "Action") == kDown;
    value.x = ReadInt<int>(x, "Button");
    value.up = ReadString(y, "Action") == kDown;
    value.y = ReadInt<int>(y, "Button");
    // The delay is taken from the y move, which is where WriteBullet stores it.
    value.delay = MacroDelayFromJson(MemberOf(y, "Delay"));
    return value;
}

Json::Value DefaultEvent(int index) {
    // The place is the index modulo the run length, so padding appended at index 9 of a six-event
    // run is place 3, a y move.
    const EventShape& shape = kShape[static_cast<std::size_t>(index % kEventsPerBullet)];
    Json::Value event;
    // Moves default to "up", and their -1 placeholders become 0, so a padded y move is "up",
    // amount 0, delay 0.
    SetEvent(event, shape.action != nullptr ? shape.action : kUp, shape.type,
             std::max(shape.button, 0), std::max(shape.delay, 0));
    return event;
}

bool CompletePattern(Json::Value& doc) {
    // A document that was not an object with an "Events" array counts as changed even when nothing
    // is appended, so Import writes the document rather than the original text.
    bool changed = !doc.isObject() || !MemberOf(doc, kEvents).isArray();
    Json::Value& events = ArrayMember(doc, kEvents);
    while (events.size() < static_cast<Json::ArrayIndex>(kPatternEvents)) {
        events.append(DefaultEvent(static_cast<int>(events.size())));
        changed = true;
    }
    return changed;
}

void WriteBullet(Json::Value& doc, int bullet, const Bullet& value) {
    // Out-of-range bullets are ignored, so a bullet of -1 writes nothing.
    if (bullet < 0 || bullet >= kBulletCount) return;
    Json::Value& events = ArrayMember(doc, kEvents);
    const int first = kEventsPerBullet * bullet;
    // A short file is padded up to the end of this run, so any missing bullets before it become
    // defaults too.
    while (events.size() < static_cast<Json::ArrayIndex>(first + kEventsPerBullet)) {
        events.append(DefaultEvent(static_cast<int>(events.size())));
    }
    const int x = std::clamp(value.x, 0, kMaxMove);
    const int y = std::clamp(value.y, 0, kMaxMove);
    const int delay = std::clamp(value.delay, 0, kMaxDelay);
    const char* xAction = value.left ? kDown : kUp;
    const char* yAction = value.up ? kDown : kUp;
    const std::array<const char*, kEventsPerBullet> actions{kDown,   kUp,     xAction,
                                                            yAction, xAction, yAction};
    for (int place = 0; place < kEventsPerBullet; ++place) {
        const EventShape& shape = kShape[static_cast<std::size_t>(place)];
        int button = shape.button;
        // Example, with six events per bullet: bullet 1 with left, x 7, not up, y 3 and delay 20
        // fills events 6 to 11 as press down 1/10, release up 1/0, x move down 7/5, y move up
        // 3/20, x move down 0/0 and y move up 0/0.
        if (button < 0) button = place == 2 ? x : y;
        const int eventDelay = shape.delay < 0 ? delay : shape.delay;
        SetEvent(events[static_cast<Json::ArrayIndex>(first + place)],
                 actions[static_cast<std::size_t>(place)], shape.type, button, eventDelay);
    }
}

PatternProblem CheckPatternText(std::string_view text) {
    // The size is checked before any parsing.
    if (text.size() > kMaxFileBytes) return PatternProblem::kTooLarge;
    Json::Value doc;
    if (!ParseJsonText(std::string(text), doc) || !doc.isObject() || !doc[kEvents].isArray()) {
        return PatternProblem::kNotJson;
    }
    const Json::Value& events = doc[kEvents];
    // Fewer events than a full pattern are accepted, since Import pads them; more are refused.
    if (events.size() > static_cast<Json::ArrayIndex>(kPatternEvents)) {
        return PatternProblem::kTooManyEvents;
    }
    for (Json::ArrayIndex i = 0; i < events.size(); ++i) {
        // Each event is checked against place i modulo the run length, so an array shifted by one
        // event fails on the type.
        if (!EventFits(events[i], static_cast<int>(i % kEventsPerBullet))) {
            return PatternProblem::kBadEvent;
        }
    }
    return PatternProblem::kNone;
}

}  // namespace halvorn::recoil
