#pragma once

// The music styles window: four named colour styles for the music lighting,
// one of them selected, edited with three sliders of 0 to 9. It works on a
// copy of the set; ShowMusicWnd returns the edited set only when the user
// closes it with OK.
//
// A layout that lacks a style option or a slider cannot edit the set: the
// window traces which control is missing and is closed without showing, as
// cancelled.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "profile/music_styles.h"
#include "windows/msg_wnd.h"

namespace halvorn {

class CMusicWnd : public ui::WindowImplBase {
public:
    static constexpr ui::Size kSize{369, 276};
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 0;

    CMusicWnd(const MessageEnv& env, MusicStyleSet styles);

    std::string GetWindowClassName() const override { return "MusicWnd"; }
    std::string GetSkinFile() const override { return "music.xml"; }
    void InitWindow() override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;
    void OnTimer(int id) override;

    // 48, 72, 96, 120, 144, 168 or 192; anything else is traced and 96 used.
    void ApplyDpi(int dpi);
    const MusicStyleSet& Styles() const { return styles_; }
    // Empty while the layout has every control the window edits with.
    std::string_view MissingControl() const { return missing_; }

private:
    void SelectStyle(int style);
    void ShowSelectedColour();
    void TakeSlider(std::size_t channel);
    void TakeName(int style);

    MusicStyleSet styles_;
    std::string_view missing_;
};

// Shows the window modally over `parent` with `styles`; the edited set when
// it closed with OK, none otherwise.
std::optional<MusicStyleSet> ShowMusicWnd(const MessageEnv& env, ui::WindowImplBase* parent,
                                          const MusicStyleSet& styles, int dpi);

}  // namespace halvorn
