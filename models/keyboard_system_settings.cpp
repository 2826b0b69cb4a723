// The keyboard page's system tab: the polling rate, the Windows-key lock, the
// W flag, six-key rollover and the key repeat settings, shown from the held
// SystemStages. Programmatic changes never notify, so that showing a value
// does not count as the user choosing it.

#include <string>

#include "models/keyboard_device.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"

namespace halvorn {

namespace {

// Each group has kChoiceCount option controls, named with the suffixes 0 to 3.
constexpr int kChoiceCount = 4;  // polling rates and repeat delays: options 0..3
// Repeat-delay option n stands for (n + 1) * 250 ms, so option 0 is 250 ms and option 3 is 1000
// ms.
constexpr int kDelayStepMs = 250;

// Finds the named sub-control once and keeps it in the caller's member pointer. While that pointer
// is null (the control is not found or has another type), every call searches again.
template <typename T>
T* Lookup(ui::CControlUI& page, T*& cache, const std::string& name) {
    if (cache == nullptr) cache = dynamic_cast<T*>(page.FindSubControl(name));
    return cache;
}

// Stored values outside the options show as the first one.
int ChoiceOrFirst(int value) { return value >= 0 && value < kChoiceCount ? value : 0; }

// A missing control is skipped, so showing settings does nothing for an option the page lacks.
void SetOption(ui::COptionUI* option, bool on) {
    if (option != nullptr) option->Selected(on, false);
}

// A missing control reads as not selected.
bool OptionSelected(const ui::COptionUI* option) {
    return option != nullptr && option->IsSelected();
}

}  // namespace

// Uses the "text_test" label to translate: it switches the label to resource text, sets the key
// and reads back the shown text. Without the label, the key comes back unchanged. The label is
// left holding that key.
std::string COvantisKeyboardDevice::TranslateText(std::string_view key) {
    ui::CControlUI* label = Lookup(*this, systemTab_.textLabel, "text_test");
    if (label == nullptr) return std::string(key);
    label->SetResourceText(true);
    label->SetText(key);
    return label->GetText();
}

void COvantisKeyboardDevice::SetWinLock(bool on) {
    SetOption(Lookup(*this, systemTab_.winLock, "winlockflag_option"), on);
}

// Shares its cached pointer with SetWinLock, so whichever runs first does the lookup.
bool COvantisKeyboardDevice::GetWinLock() {
    return OptionSelected(Lookup(*this, systemTab_.winLock, "winlockflag_option"));
}

void COvantisKeyboardDevice::SetWFlag(bool on) {
    SetOption(Lookup(*this, systemTab_.wFlag, "wflag_option"), on);
}

bool COvantisKeyboardDevice::GetWFlag() {
    return OptionSelected(Lookup(*this, systemTab_.wFlag, "wflag_option"));
}

void COvantisKeyboardDevice::SetKey6Flag(bool on) {
    SetOption(Lookup(*this, systemTab_.key6, "6flag_option"), on);
}

bool COvantisKeyboardDevice::GetKey6Flag() {
    return OptionSelected(Lookup(*this, systemTab_.key6, "6flag_option"));
}

void COvantisKeyboardDevice::SetRepeatRate(int value) {
    if (auto* slider = Lookup(*this, systemTab_.repeatRate, "repeat_rate_slider")) {
        slider->SetValue(value);
    }
}

// Without the slider, the held system_.repeat comes back rather than a default.
int COvantisKeyboardDevice::GetRepeatRate() {
    auto* slider = Lookup(*this, systemTab_.repeatRate, "repeat_rate_slider");
    return slider != nullptr ? slider->GetValue() : system_.repeat;
}

// Every option is set explicitly on or off, so exactly the shown one stays selected. An
// out-of-range value such as 7 selects option 0 and labels 250ms.
void COvantisKeyboardDevice::SetRepeatDelay(int value) {
    const int shown = ChoiceOrFirst(value);
    for (int n = 0; n < kChoiceCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        auto* option =
            Lookup(*this, systemTab_.repeatDelay[i], "repeat_delay_check_" + std::to_string(n));
        SetOption(option, n == shown);
    }
    UpdateRepeatDelayLabel(shown);
}

// For value 2 the label reads the translated prefix followed by (2 + 1) * 250 = "750ms".
void COvantisKeyboardDevice::UpdateRepeatDelayLabel(int value) {
    ui::CControlUI* label = Lookup(*this, systemTab_.delayLabel, "repeat_delay_time_label1");
    if (label == nullptr) return;
    const int ms = (ChoiceOrFirst(value) + 1) * kDelayStepMs;
    const std::string text = TranslateText("Repeat_Delay_Time") + std::to_string(ms) + "ms";
    // The text is built here, not a language key.
    label->SetResourceText(false);
    label->SetText(text);
}

// Works like SetRepeatDelay, but has no label; a stored -1 selects option 0.
void COvantisKeyboardDevice::SetPollingRate(int value) {
    const int shown = ChoiceOrFirst(value);
    for (int n = 0; n < kChoiceCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        auto* option =
            Lookup(*this, systemTab_.polling[i], "polling_rate_option_" + std::to_string(n));
        SetOption(option, n == shown);
    }
}

void COvantisKeyboardDevice::ClearRepeatInput() {
    if (auto* edit = Lookup(*this, systemTab_.repeatInput, "repeat_input_richedit")) {
        edit->SetText("");
    }
}

void COvantisKeyboardDevice::SetRepeatInputTip() {
    if (auto* edit = Lookup(*this, systemTab_.repeatInput, "repeat_input_richedit")) {
        edit->SetTipValue(TranslateText("Repeat_input_text"));
    }
}

// Only shows system_ on the tab and sends nothing to the keyboard. The input is cleared before its
// tip is set, which leaves an empty field with the tip.
void COvantisKeyboardDevice::ShowSystemSettings() {
    SetWinLock(system_.winFlag != 0);
    SetWFlag(system_.wFlag != 0);
    SetKey6Flag(system_.key6Flag != 0);
    SetRepeatRate(system_.repeat);
    SetRepeatDelay(system_.repeatDelay);
    ClearRepeatInput();
    SetRepeatInputTip();
    SetPollingRate(system_.pollingRate);
}

// Keeps the object's copy and the profile's stages equal. No control changes here;
// ShowSystemSettings displays them.
void COvantisKeyboardDevice::SetSystemSettings(const KeyboardSystemRecord& record) {
    system_ = record;
    profile_.SetSystemStages(record);
}

}  // namespace halvorn
