/*
 * Reads and writes the headset profile's members on the profile object through the base class's
 * JSON helpers: the system record, the equaliser bands by slot, the custom equaliser bands and the
 * custom equaliser names. GetEqValues and SetEqValues turn an equaliser type into a slot with
 * EqSlotForType and hand it to ReadBands or WriteBands, which the custom-equaliser accessors call
 * with their number directly. Reads go through Root() and reach for MutableRoot() only when a slot
 * is missing, so a read can add zeroed bands to the profile.
 */
#include "profile/zo6533_profiledata.h"

#include <algorithm>

#include "profile/json_fields.h"
#include "profile/record_json.h"
#include "profile/text_utils.h"

namespace halvorn {

// For example, type 7 gives slot 7, while 0, 13 (if it is not kCustomEqType) or 40 all fall back
// to slot 1; -1 for kCustomEqType tells callers there is no slot at all.
int CZo6533Profiledata::EqSlotForType(int eqType) {
    if (eqType == kCustomEqType) return -1;
    if (eqType >= 1 && eqType <= 12) return eqType;
    return 1;
}

HeadsetSystemRecord CZo6533Profiledata::GetSystemSetStages() {
    return HeadsetSystemFromJson(MemberOf(Root(), "SystemSetStages"));
}

void CZo6533Profiledata::SetSystemSetStages(const HeadsetSystemRecord& record) {
    WriteHeadsetSystem(ObjectMember(MutableRoot(), "SystemSetStages"), record);
}

std::vector<int32_t> CZo6533Profiledata::ReadBands(const char* member, int index) {
    // Starts from kEqBandCount zeros, which are returned unchanged when WritableIndex refuses the
    // index.
    std::vector<int32_t> bands(kEqBandCount, 0);
    if (!WritableIndex(index)) return bands;
    const Json::Value& slot = ElementOf(MemberOf(Root(), member), index);
    if (slot.isArray()) {
        for (std::size_t i = 0; i < kEqBandCount; ++i) {
            bands[i] = ReadInt<int32_t>(ElementOf(slot, static_cast<int64_t>(i)), "value");
        }
        return bands;
    }
    // The slot is not an array: when the root is an object, the slot is built in place with
    // kEqBandCount objects whose "value" is 0. The profile then matches the zeros just returned,
    // and the next save stores them.
    if (RootIsObject()) {
        Json::Value& writable =
            ArrayElement(ArrayMember(MutableRoot(), member), static_cast<Json::ArrayIndex>(index));
        for (Json::ArrayIndex i = 0; i < kEqBandCount; ++i) {
            WriteInt(ObjectElement(writable, i), "value", 0);
        }
    }
    return bands;
}

void CZo6533Profiledata::WriteBands(const char* member, int index,
                                    std::span<const int32_t> values) {
    // A refused index or an empty span leaves the profile as it was.
    if (!WritableIndex(index) || values.empty()) return;
    Json::Value& slot =
        ArrayElement(ArrayMember(MutableRoot(), member), static_cast<Json::ArrayIndex>(index));
    // Only the first min(size, kEqBandCount) values are written. With ten bands, a span of 4 sets
    // bands 0..3 and leaves 4..9 as they were, and a span of 12 sets 0..9 and drops the last two.
    const std::size_t count = std::min(values.size(), kEqBandCount);
    for (std::size_t i = 0; i < count; ++i) {
        WriteInt(ObjectElement(slot, static_cast<Json::ArrayIndex>(i)), "value", values[i]);
    }
}

std::vector<int32_t> CZo6533Profiledata::GetEqValues(int eqType) {
    const int slot = EqSlotForType(eqType);
    // The custom type returns an empty vector, not the ten zeros ReadBands gives for a refused
    // index.
    if (slot < 0) return {};
    return ReadBands("EQHzValueInfo", slot);
}

void CZo6533Profiledata::SetEqValues(int eqType, std::span<const int32_t> values) {
    const int slot = EqSlotForType(eqType);
    if (slot < 0) return;
    WriteBands("EQHzValueInfo", slot, values);
}

std::vector<int32_t> CZo6533Profiledata::GetCustomEqValues(int number) {
    return ReadBands("CustomEQHzValueInfo", number);
}

void CZo6533Profiledata::SetCustomEqValues(int number, std::span<const int32_t> values) {
    WriteBands("CustomEQHzValueInfo", number, values);
}

void CZo6533Profiledata::RemoveCustomEqValues(int number) {
    Json::Value& list = AsObject(MutableRoot())["CustomEQHzValueInfo"];
    // A missing member, a non-array or an out-of-range number leaves the array alone. Otherwise
    // removeIndex shifts every later element down one place; the removed element goes into a local
    // and is dropped.
    if (!list.isArray() || number < 0 || static_cast<Json::ArrayIndex>(number) >= list.size()) {
        return;
    }
    Json::Value removed;
    list.removeIndex(static_cast<Json::ArrayIndex>(number), &removed);
}

std::vector<std::string> CZo6533Profiledata::GetCustomEqNames() {
    std::vector<std::string> names;
    const Json::Value& list = MemberOf(Root(), "CustomEQNameInfo");
    if (!list.isArray()) return names;
    names.reserve(list.size());
    // One name per array element, read from its "Name" member, in array order.
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) names.push_back(ReadString(list[i], "Name"));
    return names;
}

void CZo6533Profiledata::SetCustomEqNames(std::span<const std::string> names) {
    // A fresh array replaces the member whole, so old names beyond the span are gone and an empty
    // span stores an empty array; each name passes through SanitizeUtf8 first.
    Json::Value list(Json::arrayValue);
    for (const std::string& name : names) {
        Json::Value entry(Json::objectValue);
        entry["Name"] = SanitizeUtf8(name);
        list.append(std::move(entry));
    }
    AsObject(MutableRoot())["CustomEQNameInfo"] = std::move(list);
}

}  // namespace halvorn
