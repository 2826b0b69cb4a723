#pragma once

// A gun's recoil pattern as its file holds it: {"Events": [...]} with six
// macro events per bullet (the left click pressed and released, the x and y
// moves with the bullet's delay on the y move, then two zero moves). These
// functions read and write one bullet of such a document, fill a short
// pattern up to its 30 bullets and check a file offered for import. They
// touch only the four members "Action", "Type", "Button" and "Delay" of the
// bullet's own events; everything else in the document stays as it is.

#include <json/value.h>

#include <cstddef>
#include <string_view>

#include "profile/macro_store.h"

namespace halvorn::recoil {

inline constexpr int kGunCount = 4;
inline constexpr int kBulletCount = 30;
inline constexpr int kEventsPerBullet = 6;
inline constexpr int kPatternEvents = kBulletCount * kEventsPerBullet;
// On the mouse a move is the event's button byte and the delay its 16-bit
// field: larger values would arrive cut.
inline constexpr int kMaxMove = 255;
inline constexpr int kMaxDelay = kMaxMacroDelay;
// A pattern of 180 events is about 18 KB as the program writes it.
inline constexpr std::size_t kMaxFileBytes = 256 * 1024;

struct Bullet {
    bool left = false;  // x move to the left ("down"), else to the right
    int x = 0;
    bool up = false;  // y move upwards ("down"), else downwards
    int y = 0;
    int delay = 0;  // milliseconds after the y move

    bool operator==(const Bullet&) const = default;
};

// Bullet `bullet` of `doc`; missing or damaged events read as a move to the
// right and down by 0 with no delay.
Bullet ReadBullet(const Json::Value& doc, int bullet);

// Writes the six events of `bullet` (0 .. 29) with the moves bounded to
// 0 .. kMaxMove and the delay to 0 .. kMaxDelay; the events before it that
// the document lacks are filled in first (CompletePattern's events).
void WriteBullet(Json::Value& doc, int bullet, const Bullet& value);

// Event `index` of a pattern whose bullets move by 0 with no delay.
Json::Value DefaultEvent(int index);

// Appends default events until `doc` holds 30 bullets; true when it
// changed. A document that is no object becomes one.
bool CompletePattern(Json::Value& doc);

enum class PatternProblem {
    kNone,
    kTooLarge,       // more than kMaxFileBytes
    kNotJson,        // no JSON object with an "Events" array
    kTooManyEvents,  // more than 30 bullets
    kBadEvent,       // an event unlike its place in a bullet, or out of bounds
};

// Whether `text` can stand as a gun's pattern file: a JSON object whose
// "Events" hold at most 30 bullets of events in the order above ("Action"
// "down" or "up", the event's own "Type", "Button" 0 .. kMaxMove, "Delay"
// an integer 0 .. kMaxDelay). A shorter pattern is allowed: CompletePattern
// fills it.
PatternProblem CheckPatternText(std::string_view text);

}  // namespace halvorn::recoil
