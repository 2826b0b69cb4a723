// The mouse page's performance tabs: the five DPI stages with their checks,
// sliders, boxes and colour swatches, the polling rate, and the pointer,
// scroll and double-click options, shown from the records held.

#include <algorithm>
#include <charconv>
#include <string>

#include "models/mouse_device.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"

namespace halvorn {

namespace {

// Stage count from mouse::kMaxDpiStages. Stage indices run 0..kStageCount-1.
constexpr int kStageCount = static_cast<int>(mouse::kMaxDpiStages);
// Five polling options, named polling_rate_option_0 to polling_rate_option_4.
constexpr int kPollingOptions = 5;
// The current stage's slider gets the first thumb and the other stages the second.
constexpr const char* kCurrentThumb = "images\\Control\\SliderBar1_Thumb.svg";
constexpr const char* kOtherThumb = "images\\Control\\SliderBar2_Thumb.svg";

// For example, Numbered("DPI_slider_", 2) gives "DPI_slider_2".
std::string Numbered(const char* prefix, int n) { return prefix + std::to_string(n); }

// Each stage method below returns early, or returns its default, for a stage outside this range.
bool IsStage(int stage) { return stage >= 0 && stage < kStageCount; }

template <typename T>
T* Control(ui::CControlUI& page, const std::string& name) {
    // Null when the control is missing or is of another type. Callers treat both as absent.
    return dynamic_cast<T*>(page.FindSubControl(name));
}

// A typed number: its leading digits (after blanks); none is 0.
int NumberOfText(std::string_view text) {
    // Only spaces and tabs are skipped. For example, "  800dpi" gives 800, "", "abc" and "-5" give
    // 0, and "99999999999999999999" gives INT_MAX.
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return 0;
    text.remove_prefix(start);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) return std::numeric_limits<int>::max();
    if (error != std::errc{} || value < 0) return 0;
    // A value that fits long long but not int, such as 3000000000, is capped at INT_MAX.
    return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
}

}  // namespace

// Derived from deviceInfo_, so every DPI conversion follows the last information read from the
// mouse.
mouse::DpiScale COvantisMouseDevice::Scale() const { return mouse::DpiScaleOfInfo(deviceInfo_); }

void COvantisMouseDevice::SetStageEnabled(int stage, bool on) {
    if (!IsStage(stage)) return;
    if (auto* row = FindSubControl(Numbered("DPI_layout_", stage))) row->SetEnabled(on);
    if (auto* check = Control<ui::COptionUI>(*this, Numbered("DPI_enable_check_", stage))) {
        check->Selected(on, false);
    }
    // Re-run after each change, because a newly enabled or disabled stage changes which checks may
    // be cleared.
    FixStageChecks();
}

bool COvantisMouseDevice::GetStageEnabled(int stage) {
    if (!IsStage(stage)) return false;
    auto* check = Control<ui::COptionUI>(*this, Numbered("DPI_enable_check_", stage));
    return check != nullptr && check->IsSelected();
}

// The current stage's check and the only selected check are disabled, so the user cannot leave the
// current stage off or every stage off. For example, with only stage 0 on and stage 1 current,
// checks 0 and 1 are disabled and the rest stay enabled.
void COvantisMouseDevice::FixStageChecks() {
    int on = 0;
    for (int i = 0; i < kStageCount; ++i) on += GetStageEnabled(i) ? 1 : 0;
    const int current = currentStage_.load();
    for (int i = 0; i < kStageCount; ++i) {
        auto* check = Control<ui::COptionUI>(*this, Numbered("DPI_enable_check_", i));
        if (check == nullptr) continue;
        const bool lastOn = on == 1 && check->IsSelected();
        check->SetEnabled(i != current && !lastOn);
    }
}

// Updates the atomic, the profile and the select checks. Slider thumbs keep their images until
// SetStageValue runs.
void COvantisMouseDevice::SetCurrentStage(int stage) {
    if (!IsStage(stage)) return;
    currentStage_.store(stage);
    profile_.SetActiveDpiStage(stage);
    for (int i = 0; i < kStageCount; ++i) {
        if (auto* select = Control<ui::COptionUI>(*this, Numbered("DPI_select_check_", i))) {
            select->Selected(i == stage, false);
        }
    }
}

void COvantisMouseDevice::SetStageValue(int stage, int value) {
    if (!IsStage(stage)) return;
    const bool current = stage == currentStage_.load();
    // The value is clamped to 0..HighestStage of the current scale. It is then read back from the
    // slider, which may adjust it further, so the box shows the DPI of what the slider holds.
    int shown = std::clamp(value, 0, mouse::HighestStage(Scale()));
    if (auto* slider = Control<ui::CSliderUI>(*this, Numbered("DPI_slider_", stage))) {
        slider->SetValue(shown);
        shown = slider->GetValue();
        slider->SetThumbImage(current ? kCurrentThumb : kOtherThumb);
    }
    if (auto* select = Control<ui::COptionUI>(*this, Numbered("DPI_select_check_", stage))) {
        select->Selected(current, false);
    }
    FixStageChecks();
    if (auto* box = FindSubControl(Numbered("DPI_edit_", stage))) {
        // The box shows DPI, converted from the stage units the slider uses.
        box->SetText(std::to_string(mouse::StageToDpi(Scale(), shown)));
    }
}

int COvantisMouseDevice::GetStageValue(int stage) {
    if (!IsStage(stage)) return 0;
    if (auto* slider = Control<ui::CSliderUI>(*this, Numbered("DPI_slider_", stage))) {
        return slider->GetValue();
    }
    const auto i = static_cast<std::size_t>(stage);
    // Without a slider, the stored record's DpiX is the fallback, and 0 for a stage without a
    // record.
    return i < dpiStages_.size() ? dpiStages_[i].DpiX() : 0;
}

int COvantisMouseDevice::GetStageValueFromBox(int stage) {
    if (!IsStage(stage)) return 0;
    auto* box = FindSubControl(Numbered("DPI_edit_", stage));
    if (box == nullptr) return GetStageValue(stage);
    // Typed DPI is turned back into stage units with the current scale. Text with no leading
    // digits counts as 0 DPI.
    return mouse::DpiToStage(Scale(), NumberOfText(box->GetText()));
}

uint32_t COvantisMouseDevice::GetStageColour(int stage) {
    // Out-of-range stages give opaque black.
    if (!IsStage(stage)) return 0xFF000000u;
    if (auto* swatch = FindSubControl(Numbered("DPI_color_option_", stage))) {
        // The swatch's colour is returned with its alpha forced to opaque.
        return 0xFF000000u | swatch->GetBkColor();
    }
    const auto i = static_cast<std::size_t>(stage);
    // Without a swatch, the colour comes from the stored record, or from a default record past the
    // end.
    return mouse::StageArgb(i < dpiStages_.size() ? dpiStages_[i] : DpiStageRecord{});
}

void COvantisMouseDevice::SetStageColour(int stage, uint32_t argb) {
    if (!IsStage(stage)) return;
    if (auto* swatch = FindSubControl(Numbered("DPI_color_option_", stage))) {
        swatch->SetBkColor(0xFF000000u | argb);
    }
}

void COvantisMouseDevice::SetPollingOption(int option) {
    // An option outside 0..4 selects option 0.
    const int shown = option >= 0 && option < kPollingOptions ? option : 0;
    for (int n = 0; n < kPollingOptions; ++n) {
        if (auto* o = Control<ui::COptionUI>(*this, Numbered("polling_rate_option_", n))) {
            o->Selected(n == shown, false);
        }
    }
}

void COvantisMouseDevice::SetScrolling(bool page, int lines) {
    if (auto* check = Control<ui::COptionUI>(*this, "scrolls_page_check")) {
        check->Selected(page, false);
    }
    if (auto* slider = Control<ui::CSliderUI>(*this, "scroll_speed_slider")) {
        // The slider takes `lines` unclamped. The stored field below is clamped to 0..65535 to fit
        // its 16 bits.
        slider->SetValue(lines);
    }
    system_.scrollPage = page ? 1 : 0;
    system_.wheelScrollLines = static_cast<uint16_t>(std::clamp(lines, 0, 0xFFFF));
}

int COvantisMouseDevice::GetPointerSpeed() {
    auto* slider = Control<ui::CSliderUI>(*this, "pointer_speed_slider");
    // Each getter from here on prefers its control and falls back to system_ when the control is
    // absent.
    return slider != nullptr ? slider->GetValue() : system_.mouseSpeed;
}

bool COvantisMouseDevice::GetPointerPrecision() {
    auto* check = Control<ui::COptionUI>(*this, "pointer_precision_check");
    return check != nullptr ? check->IsSelected() : system_.pointerPrecision != 0;
}

bool COvantisMouseDevice::GetScrollPage() {
    auto* check = Control<ui::COptionUI>(*this, "scrolls_page_check");
    return check != nullptr ? check->IsSelected() : system_.scrollPage != 0;
}

int COvantisMouseDevice::GetScrollSpeed() {
    auto* slider = Control<ui::CSliderUI>(*this, "scroll_speed_slider");
    return slider != nullptr ? slider->GetValue() : system_.wheelScrollLines;
}

int COvantisMouseDevice::GetDoubleClick() {
    auto* slider = Control<ui::CSliderUI>(*this, "double_click_slider");
    return slider != nullptr ? slider->GetValue() : system_.doubleClickTime;
}

int COvantisMouseDevice::GetDoubleClickMax() {
    auto* slider = Control<ui::CSliderUI>(*this, "double_click_slider");
    // 0 without a double-click slider.
    return slider != nullptr ? slider->GetMaxValue() : 0;
}

void COvantisMouseDevice::StoreDpiStages(std::vector<DpiStageRecord> stages) {
    dpiStages_ = std::move(stages);
    profile_.SetDpiStages(dpiStages_);
    // The profile's active stage is set again from currentStage_, so a new stage list keeps the
    // selection.
    profile_.SetActiveDpiStage(currentStage_.load());
}

void COvantisMouseDevice::StoreSystemSettings(const MouseSystemRecord& record) {
    system_ = record;
    profile_.SetMouseSystemStages(record);
}

void COvantisMouseDevice::ShowPerformance() {
    for (int i = 0; i < kStageCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Stages past the end of dpiStages_ are shown from a default record.
        const DpiStageRecord stage = at < dpiStages_.size() ? dpiStages_[at] : DpiStageRecord{};
        // Enabling runs FixStageChecks each time, so the checks' enabled state is only final after
        // the last stage.
        SetStageEnabled(i, stage.active != 0);
        SetStageValue(i, stage.DpiX());
        SetStageColour(i, mouse::StageArgb(stage));
    }
    // Out-of-range polling stages show as option 0 through SetPollingOption.
    SetPollingOption(system_.pollingStage);
    // The pointer options too: a slider left at the skin's value would be
    // stored with the next change of its neighbour.
    if (auto* slider = Control<ui::CSliderUI>(*this, "pointer_speed_slider")) {
        slider->SetValue(system_.mouseSpeed);
    }
    if (auto* check = Control<ui::COptionUI>(*this, "pointer_precision_check")) {
        check->Selected(system_.pointerPrecision != 0, false);
    }
    if (auto* slider = Control<ui::CSliderUI>(*this, "double_click_slider")) {
        slider->SetValue(system_.doubleClickTime);
    }
    SetScrolling(system_.scrollPage != 0, system_.wheelScrollLines);
}

}  // namespace halvorn
