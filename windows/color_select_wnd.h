#pragma once

// The colour window: one colour picked from the palette, from 20 preset
// swatches, from 20 swatches the user collects, or typed as red, green and
// blue. The swatches and selections are kept in the colour options file
// (windows/colour_options.h) from one opening to the next. A colour picked
// while a collected swatch is selected goes into that swatch.
//
// Results of the modal run: 1 for "okbtn" (the colour is the preview's),
// 2 for "okbtn" when the skin has no palette, 0 for "closebtn", "laterbtn",
// Escape, the desktop closing the window and a window that could not be made.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <json/value.h>

#include "platform/loop/message_loop.h"
#include "platform/ui/ui_context.h"
#include "platform/ui/window.h"

namespace halvorn {

struct ColourWndEnv {
    ui::UiContext& context;
    loop::MessageLoop& loop;
    ui::IWindowSystem& system;
    std::filesystem::path dataRoot;     // the working copy of the options file
    std::filesystem::path defaultData;  // its initial copy
};

class CColorSelectWnd : public ui::WindowImplBase {
public:
    static constexpr uint32_t kDpiChangedMessage = 0x02E0;
    static constexpr int kDefaultDpi = 96;
    static constexpr int kPicked = 1;
    static constexpr int kCancelled = 0;
    static constexpr int kNoPalette = 2;

    explicit CColorSelectWnd(ColourWndEnv env);

    std::string GetWindowClassName() const override { return "ColorSelectWnd"; }
    std::string GetSkinFile() const override { return "PalletDialog.xml"; }
    void InitWindow() override;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override;

    // Preview, palette, edits and the current colour.
    void SetColour(uint32_t argb);
    uint32_t GetColour() const { return colour_; }
    void ShowSevenColour(bool show);
    void ApplyDpi(int dpi);

    int SelectedPreset() const { return selectedPreset_; }
    int SelectedCollected() const { return selectedCollected_; }

    // The channel an edit's text stands for: its leading decimal number
    // (after blanks) limited to 255; no number (empty, letters, a minus) is 0.
    static uint8_t ChannelOfText(std::string_view text);

private:
    void RestoreSwatches();
    void OnPresetChosen(int index);
    void OnCollectedChosen(int index);
    void OnColourChanged(uint32_t argb);
    void OnEditLeft();
    void OnSevenColour();
    void ShowColour(uint32_t argb);  // preview, palette, edits
    void SavePresets();
    void SaveCollected();
    void Save();
    void Rescale(int dpi);

    ColourWndEnv env_;
    Json::Value options_;
    bool writable_ = true;
    uint32_t colour_ = 0xFF000000;
    int selectedPreset_ = 0;
    int selectedCollected_ = -1;
    bool sevenColour_ = false;
    int dpi_ = kDefaultDpi;
};

// What the colour window answered: its result and, on 1, the colour.
struct ColourPick {
    int result = CColorSelectWnd::kCancelled;
    uint32_t colour = 0;
};

// Opens the colour window modally over `parent` with `initial`, at `dpi`.
// `shown`, when given, points at the window while its modal run lasts (for
// whoever must reach it meanwhile: one at a time, closing at exit).
ColourPick PickColour(const ColourWndEnv& env, ui::WindowImplBase* parent, uint32_t initial,
                      int dpi, CColorSelectWnd** shown = nullptr);

}  // namespace halvorn
