/*
 * Runs the music styles editor on its own copy of the style set. The constructor ties each style
 * option, name edit and colour slider to handlers that write into that copy. InitWindow checks the
 * layout, fills the edits and shows the selected style's colour. ShowMusicWnd returns the copy
 * only after an OK close. The slider at each position edits the same channel of the selected
 * style's colour, so the slider order and the colour order must match.
 */
#include "windows/music_wnd.h"

#include <algorithm>
#include <string>

#include "platform/trace/trace.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/option.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/notify.h"
#include "windows/window_dpi.h"

namespace halvorn {
namespace {

// Indexed by style number, in the same order as the name edits below.
constexpr std::array<std::string_view, kMusicStyleCount> kStyleOptions{
    "audio_select_tab1", "audio_select_tab2", "audio_select_tab3", "audio_select_tab4"};
constexpr std::array<std::string_view, kMusicStyleCount> kNameEdits{
    "audio_edit_name1", "audio_edit_name2", "audio_edit_name3", "audio_edit_name4"};
constexpr std::array<std::string_view, 3> kSliders{"audio_r_slider", "audio_g_slider",
                                                   "audio_b_slider"};
constexpr uint32_t kDpiChangedMessage = CMsgWnd::kDpiChangedMessage;

}  // namespace

CMusicWnd::CMusicWnd(const MessageEnv& env, MusicStyleSet styles)
    : WindowImplBase(env.context, env.loop, env.system), styles_(std::move(styles)) {
    using ui::TNotifyUI;
    namespace nt = ui::notify_type;
    Pump().On(nt::kClick, "okbtn", [this](TNotifyUI&) {
        // A name still being typed counts as well.
        for (int s = 0; s < kMusicStyleCount; ++s) TakeName(s);
        Close(kConfirmed);
    });
    Pump().On(nt::kClick, "closebtn", [this](TNotifyUI&) { Close(kCancelled); });
    for (int s = 0; s < kMusicStyleCount; ++s) {
        // Only an option that is now selected switches the style; a notification for one being
        // deselected is ignored.
        Pump().On(nt::kSelectChanged, kStyleOptions[static_cast<std::size_t>(s)],
                  [this, s](TNotifyUI& msg) {
                      auto* option = dynamic_cast<ui::COptionUI*>(msg.sender);
                      if (option != nullptr && option->IsSelected()) SelectStyle(s);
                  });
        Pump().On(nt::kKillFocus, kNameEdits[static_cast<std::size_t>(s)],
                  [this, s](TNotifyUI&) { TakeName(s); });
    }
    for (std::size_t c = 0; c < kSliders.size(); ++c) {
        Pump().On(nt::kValueChanged, kSliders[c], [this, c](TNotifyUI&) { TakeSlider(c); });
        // Both the final value and the values during a drag are taken, so the set follows the
        // thumb.
        Pump().On("movevaluechanged", kSliders[c], [this, c](TNotifyUI&) { TakeSlider(c); });
    }
}

void CMusicWnd::InitWindow() {
    ui::CPaintManagerUI& manager = PaintManager();
    for (std::string_view name : kStyleOptions) {
        // Only the last missing name is kept, because one is enough to refuse the layout.
        if (dynamic_cast<ui::COptionUI*>(manager.FindControl(name)) == nullptr) missing_ = name;
    }
    for (std::string_view name : kSliders) {
        auto* slider = dynamic_cast<ui::CSliderUI*>(manager.FindControl(name));
        if (slider == nullptr) {
            missing_ = name;
            continue;
        }
        // The range comes from the code, not the skin, so it matches the clamp that TakeSlider
        // applies.
        slider->SetMinValue(0);
        slider->SetMaxValue(kMusicChannelMax);
    }
    if (!missing_.empty()) {
        // Without it the window could show or edit a wrong style.
        Trace("MusicWnd: the layout has no " + std::string(missing_));
        // Leaves the edits empty and no option selected; ShowMusicWnd checks MissingControl and
        // never shows such a window.
        return;
    }
    for (int s = 0; s < kMusicStyleCount; ++s) {
        if (auto* edit = manager.FindControl(kNameEdits[static_cast<std::size_t>(s)])) {
            edit->SetText(styles_.names[static_cast<std::size_t>(s)]);
        }
    }
    auto* option = dynamic_cast<ui::COptionUI*>(
        manager.FindControl(kStyleOptions[static_cast<std::size_t>(styles_.selected)]));
    // ShowSelectedColour is called directly rather than left to a selection notification.
    option->Selected(true, false);
    ShowSelectedColour();
}

intptr_t CMusicWnd::HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                        bool& handled) {
    (void)lParam;
    handled = false;
    if (message == kDpiChangedMessage) {
        ApplyDpi(static_cast<int>(wParam & 0xFFFF));
        CenterWindow();
        handled = true;
    }
    return 0;
}

// Any timer that fires is stopped at once, so none repeats.
void CMusicWnd::OnTimer(int id) { KillTimer(id); }

void CMusicWnd::ApplyDpi(int dpi) {
    SetWindowDpi(Context(), dpi, "SET_WND DPI SET ERROR");
    // After the scale changes, the client area is reset to kSize, 369 by 276. This is skipped
    // while the window has no frame or is already destroyed.
    if (Frame() != nullptr && !IsDestroyed()) ResizeClient(kSize);
}

void CMusicWnd::SelectStyle(int style) {
    // An out-of-range style is clamped: -1 selects the first style, and a number past the last
    // selects the last.
    styles_.selected = std::clamp(style, 0, kMusicStyleCount - 1);
    ShowSelectedColour();
}

void CMusicWnd::ShowSelectedColour() {
    const std::array<uint8_t, 3>& colour = styles_.SelectedColour();
    for (std::size_t c = 0; c < kSliders.size(); ++c) {
        if (auto* slider = dynamic_cast<ui::CSliderUI*>(PaintManager().FindControl(kSliders[c]))) {
            slider->SetValue(colour[c]);
        }
    }
}

void CMusicWnd::TakeSlider(std::size_t channel) {
    auto* slider = dynamic_cast<ui::CSliderUI*>(PaintManager().FindControl(kSliders[channel]));
    if (slider == nullptr) return;
    // The value is clamped before narrowing to uint8_t, so a slider reporting beyond its range
    // cannot wrap.
    styles_.colours[static_cast<std::size_t>(styles_.selected)][channel] =
        static_cast<uint8_t>(std::clamp(slider->GetValue(), 0, kMusicChannelMax));
}

void CMusicWnd::TakeName(int style) {
    ui::CControlUI* edit = PaintManager().FindControl(kNameEdits[static_cast<std::size_t>(style)]);
    if (edit == nullptr) return;
    std::string name = edit->GetText();
    if (name.empty()) {
        // A style always has a name to pick it by.
        name = std::string(kDefaultMusicStyleNames[static_cast<std::size_t>(style)]);
        // The default is written back into the edit too, so what the user sees matches the stored
        // name.
        edit->SetText(name);
    }
    styles_.names[static_cast<std::size_t>(style)] = name;
}

std::optional<MusicStyleSet> ShowMusicWnd(const MessageEnv& env, ui::WindowImplBase* parent,
                                          const MusicStyleSet& styles, int dpi) {
    CMusicWnd window(env, styles);
    if (!window.Create(parent, "MusicWnd")) {
        Trace("MusicWnd: cannot show: " + window.CreateError());
        return std::nullopt;
    }
    // A layout the window cannot work with is not shown: it is closed as
    // made, and the set stays as it was.
    if (!window.MissingControl().empty()) return std::nullopt;
    window.ApplyDpi(dpi);
    window.CenterWindow();
    // Only OK yields the set; closebtn or any other end of the run gives none.
    if (window.ShowModal() != CMusicWnd::kConfirmed) return std::nullopt;
    return window.Styles();
}

}  // namespace halvorn
