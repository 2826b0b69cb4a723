// The device API's headset sound settings, through the page's own audio
// settings: each change is set on the voice or voice effect panel and run
// by the handler the panel's control would run, so that the headset, the
// page and the profile end as after the user's change.

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/api_arguments.h"
#include "app/device_api.h"
#include "panels/audio/headset_audio.h"
#include "panels/audio/magic_control_ui.h"
#include "panels/audio/voice6533_control_ui.h"

namespace halvorn {

using ipc::ApiReply;
using ipc::ApiValue;
namespace api_error = ipc::api_error;
using namespace api;

namespace {

// Stable names for scripts, in the order of the equaliser types 1 to 12;
// "custom" is type 13.
constexpr std::array<std::string_view, headset_audio::kPresetCount> kPresetNames{
    "music", "movie",  "warm",   "vocal",     "flat", "shooter",
    "bass",  "treble", "bright", "footsteps", "club", "live"};
// Kept out of kPresetNames so that NumberOf over the presets never yields the custom type;
// DescribeHeadset and SetEqualiser map this name to kCustomEqType themselves.
constexpr std::string_view kCustomName = "custom";
// The voice effect's types 1 to 4.
constexpr std::array<std::string_view, headset_audio::kMagicTypes> kVoiceTypeNames{
    "higher", "lower", "robot", "echo"};
// The upper bound CheckLevel puts on microphone and monitoring levels; CheckLevel's message spells
// out "0 to 100", so that text must change with this value.
constexpr int kMaxLevel = 100;

// Copies the views into owned strings, the form the property lists take.
std::vector<std::string> Strings(std::span<const std::string_view> names) {
    return {names.begin(), names.end()};
}

// 1-based position of `name` in `names`; none when it is not there.
std::optional<int> NumberOf(std::span<const std::string_view> names, std::string_view name) {
    // std::find compares the string_views by content, so any string with the same characters
    // matches.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    // Index plus one: "warm" sits at index 2 of kPresetNames and gives 3, its equaliser type.
    return static_cast<int>(it - names.begin()) + 1;
}

// The 1-based `number`'s name; empty outside the list.
std::string NameOf(std::span<const std::string_view> names, int number) {
    // Both 0 and numbers past the end give an empty name; for example, a held voice effect type of
    // 0 shows as "" in VoiceEffectType.
    if (number < 1 || number > static_cast<int>(names.size())) return {};
    return std::string(names[static_cast<std::size_t>(number - 1)]);
}

// Joins with ", ": {"higher", "lower"} gives "higher, lower", and an empty list gives "".
std::string List(std::span<const std::string_view> names) {
    std::string text;
    // The separator is added only once text holds a name, so there is no leading comma.
    for (std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
    return text;
}

// The answer for each change whose handler leaves audio.WriteFailed() set: the headset did not
// take the value.
ApiReply HeadsetRefused() {
    return ApiReply::Fail(api_error::kDeviceFailed,
                          "the headset refused the change: it keeps its setting");
}

// Answers nullopt when the single argument is an int within 0 to kMaxLevel, and otherwise the
// reply to send; for example, 101 gives "101 is not within 0 to 100". Expect runs first, so the
// Argument dereference below cannot be null.
std::optional<ApiReply> CheckLevel(const std::vector<ApiValue>& arguments) {
    if (auto bad = Expect(arguments, {{"level", kInt}})) return bad;
    const int32_t level = *Argument<int32_t>(arguments, 0);
    if (level < 0 || level > kMaxLevel) {
        return Invalid("level", std::to_string(level) + " is not within 0 to 100");
    }
    return std::nullopt;
}

}  // namespace

// Builds every property from the held system record and the page's lists; it reads only and writes
// nothing to the headset.
ipc::ApiProperties DeviceApi::DescribeHeadset(const CHeadsetAudio& audio) {
    const HeadsetSystemRecord& held = audio.Held();
    std::vector<std::string> equalisers = Strings(kPresetNames);
    equalisers.emplace_back(kCustomName);
    const std::vector<std::string>& customs = audio.CustomEqNames();
    // Used only after the signed index is tested non-negative, so a selection of -1 (none chosen)
    // gives an empty CustomEqualiser rather than an out-of-range read.
    const std::size_t custom = static_cast<std::size_t>(held.customEqSelectIndex);
    ipc::ApiProperties p;
    p["SoundAvailable"] = audio.Available();
    p["Equalisers"] = std::move(equalisers);
    // The custom type is named directly; every other type goes through NameOf, so a type outside 1
    // to 12 shows as "".
    p["Equaliser"] =
        held.eqType == kCustomEqType ? std::string(kCustomName) : NameOf(kPresetNames, held.eqType);
    p["CustomEqualisers"] = customs;
    p["CustomEqualiser"] =
        held.customEqSelectIndex >= 0 && custom < customs.size() ? customs[custom] : std::string();
    p["Bands"] = std::vector<int32_t>(audio.EqBands().begin(), audio.EqBands().end());
    // A select value of 0 reads as muted, so MicrophoneMuted is the inverse of the select flag;
    // monitoring follows the same rule.
    p["MicrophoneMuted"] = held.micInSelect == 0;
    p["MicrophoneLevel"] = held.micInValue;
    p["MonitoringMuted"] = held.micMonitorSelect == 0;
    p["MonitoringLevel"] = held.micMonitorValue;
    p["VoiceEffects"] = Strings(kVoiceTypeNames);
    p["VoiceEffect"] = held.magicEnable != 0;
    p["VoiceEffectType"] = NameOf(kVoiceTypeNames, held.magicType);
    return p;
}

ApiReply DeviceApi::CallHeadset(CHeadsetAudio& audio, std::string_view method,
                                const std::vector<ApiValue>& arguments) {
    // Either panel may be null. Each method checks it only after its arguments pass, so a bad
    // argument still gets InvalidArgs while the sound settings cannot be reached.
    CVoice6533ControlUI* voice = audio.VoicePanel();
    CMagicControlUI* magic = audio.MagicPanel();
    const auto notNow = [] {
        return ApiReply::Fail(api_error::kRefused,
                              "the headset's sound settings cannot be reached now (no audio "
                              "library, sound server or headset sound device)");
    };
    // A switch the handler flips when it differs from what is held; the
    // headset may refuse it.
    const auto flip = [&](bool differs, void (CHeadsetAudio::*handler)()) {
        // The handlers toggle, so running one when the held state already matches would invert it;
        // a match answers success with no write.
        if (!differs) return ApiReply{};
        (audio.*handler)();
        // The write result is read after the handler has run, since only then does WriteFailed
        // reflect this change.
        return audio.WriteFailed() ? HeadsetRefused() : ApiReply{};
    };
    const HeadsetSystemRecord& held = audio.Held();

    if (method == "SetEqualiser") {
        if (auto bad = Expect(arguments, {{"equaliser", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        std::optional<int> type = NumberOf(kPresetNames, name);
        // "custom" overrides the preset lookup, which gave nullopt for it.
        if (name == kCustomName) type = kCustomEqType;
        if (!type) {
            return Invalid("equaliser", "'" + name + "' is none of " + List(kPresetNames) + ", " +
                                            std::string(kCustomName));
        }
        if (!audio.Available() || voice == nullptr) return notNow();
        // Choosing the custom type needs a custom equaliser already selected in the panel; without
        // one the call is refused and no handler runs.
        if (*type == kCustomEqType && voice->GetCustomEqSelection() < 0) {
            return ApiReply::Fail(api_error::kRefused,
                                  "equaliser: no custom equaliser is chosen (see "
                                  "CustomEqualisers, SetCustomEqualiser)");
        }
        // Runs the handler the equaliser option runs, with the 1-based type number.
        audio.OnEqOption(*type);
        return {};
    }
    if (method == "SetCustomEqualiser") {
        if (auto bad = Expect(arguments, {{"name", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::vector<std::string>& names = audio.CustomEqNames();
        const auto it = std::find(names.begin(), names.end(), name);
        if (it == names.end())
            return Invalid("name", "no custom equaliser is called '" + name + "'");
        if (!audio.Available() || voice == nullptr) return notNow();
        // As the user: the name picked in the list, then the custom equaliser chosen.
        voice->SelectCustomEq(static_cast<int>(it - names.begin()));
        audio.OnEqOption(kCustomEqType);
        return {};
    }
    if (method == "SetMicrophoneMuted" || method == "SetMonitoringMuted") {
        if (auto bad = Expect(arguments, {{"muted", kBool}})) return *bad;
        if (!audio.Available() || voice == nullptr) return notNow();
        const bool muted = *Argument<bool>(arguments, 0);
        if (method == "SetMicrophoneMuted") {
            // For example, with micInSelect 0 (muted) and muted true, nothing differs and no
            // toggle runs.
            return flip((held.micInSelect == 0) != muted, &CHeadsetAudio::OnMicInToggle);
        }
        return flip((held.micMonitorSelect == 0) != muted, &CHeadsetAudio::OnMonitorToggle);
    }
    if (method == "SetMicrophoneLevel" || method == "SetMonitoringLevel") {
        if (auto bad = CheckLevel(arguments)) return *bad;
        if (!audio.Available() || voice == nullptr) return notNow();
        const int32_t level = *Argument<int32_t>(arguments, 0);
        if (method == "SetMicrophoneLevel") {
            // The slider is given the level before the handler runs, as after the user's drag, so
            // the handler acts on the new position.
            voice->SetMicInSlider(level);
            audio.OnMicInLevel();
        } else {
            voice->SetMonitorSlider(level);
            audio.OnMonitorLevel();
        }
        return audio.WriteFailed() ? HeadsetRefused() : ApiReply{};
    }
    if (method == "SetVoiceEffect") {
        if (auto bad = Expect(arguments, {{"on", kBool}})) return *bad;
        if (!audio.Available() || magic == nullptr) return notNow();
        const bool on = *Argument<bool>(arguments, 0);
        // Already in the requested state: success, with nothing written.
        if ((held.magicEnable != 0) == on) return {};
        // The panel's switch is set before its handler runs, as when the user clicks it.
        magic->SetMagicEnabled(on);
        audio.OnMagicEnable();
        return audio.WriteFailed() ? HeadsetRefused() : ApiReply{};
    }
    if (method == "SetVoiceEffectType") {
        if (auto bad = Expect(arguments, {{"type", kString}})) return *bad;
        const std::string& name = *Argument<std::string>(arguments, 0);
        const std::optional<int> type = NumberOf(kVoiceTypeNames, name);
        if (!type) return Invalid("type", "'" + name + "' is none of " + List(kVoiceTypeNames));
        if (!audio.Available() || magic == nullptr) return notNow();
        // The page offers the types only while the effect is on.
        if (held.magicEnable == 0) {
            return ApiReply::Fail(api_error::kRefused,
                                  "type: the voice effect is off (SetVoiceEffect first)");
        }
        // Takes the 1-based voice effect type, 1 to 4, as given by NumberOf.
        audio.OnMagicType(*type);
        return {};
    }
    // Any method name not matched above ends here, after none of its arguments has been checked.
    return ApiReply::Fail(api_error::kUnknownMethod, "no method " + std::string(method));
}

}  // namespace halvorn
