#pragma once

// The headset's voice panel: the equaliser (twelve presets and the custom
// equaliser, ten band sliders, the custom equalisers' names), the
// microphone and the monitoring, each with its switch and level.
//
// The panel shows; the headset's audio settings (CHeadsetAudio) keep and
// handle. Setters change the controls without notifications; getters of a
// missing slider give -1, of a missing combo -1 or nothing.

#include <string>
#include <string_view>

#include "panels/audio/named_controls.h"
#include "platform/ui/controls/layouts.h"

namespace halvorn {

class CVoice6533ControlUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr int kItemHeight = 30;
    static constexpr int kEqOptions = 13;
    static constexpr int kBands = 10;

    CVoice6533ControlUI() : controls_(*this) {}
    std::string_view GetClass() const override { return "Voice6533Control"; }

    // Unselects options 1..13, selects n when it is one of them; remembers
    // n, or 0 for any other value.
    void SelectEqOption(int n);
    int GetEqOption() const { return eqOption_; }
    void SetBandSlider(int i, int value);
    int GetBandSlider(int i);
    void SetCustomLayoutEnabled(bool enabled);
    bool IsCustomLayoutEnabled();

    void SetMicInOption(bool on);
    bool IsMicInOption();
    void SetMicInSlider(int value);
    int GetMicInSlider();
    void SetMonitorOption(bool on);
    bool IsMonitorOption();
    void SetMonitorSlider(int value);
    int GetMonitorSlider();

    std::string GetNameEdit();
    void SetNameEdit(std::string_view text);
    // Appends an entry with the name as its text (not a language key) and
    // as its user data.
    void AddCustomEqName(std::string_view name);
    int GetCustomEqSelection();
    int GetCustomEqCount();
    std::string GetCustomEqName(int i);
    // Selects entry i (-1: none) and empties the name edit.
    void SelectCustomEq(int i);
    void RemoveCustomEq(int i);
    void RemoveAllCustomEq();

    // Without the audio library, the sound server or the headset's sound
    // device the settings are shown as unavailable and cannot be changed.
    void SetAvailable(bool available);
    bool IsAvailable() const { return available_; }
    // A line under the settings (a language key; empty hides it).
    void SetStatus(std::string_view textId);
    std::string GetStatus();

    static std::string EqOptionName(int n) { return "6533_eq_option_" + std::to_string(n); }
    static std::string BandSliderName(int i) { return "6533_eq_hz_slider_" + std::to_string(i); }

private:
    NamedControls controls_;
    int eqOption_ = 0;
    bool available_ = true;
};

}  // namespace halvorn
