// The main window's routes of the music lighting (music_link.h): the
// companion's data copies, the styles window, the colour sliders, and the
// companion run while the first keyboard shows a music effect.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/device_option.h"
#include "app/main_wnd.h"
#include "app/music_link.h"
#include "controls/audio_record.h"
#include "device/supported_interfaces.h"
#include "platform/ipc/copy_data.h"
#include "platform/ipc/ipc_bus.h"
#include "platform/ui/controls/slider.h"
#include "windows/music_wnd.h"

namespace halvorn {
namespace {

constexpr std::string_view kStylesButton = "music_setting_btn";
constexpr std::array<std::string_view, 3> kColourSliders{"R_light_slider", "G_light_slider",
                                                         "B_light_slider"};
constexpr std::array<std::string_view, 3> kColourLabels{"R_light_label", "G_light_label",
                                                        "B_light_label"};
constexpr std::array<std::string_view, 3> kColourFormats{"R ", "G ", "B "};

// A copy's bytes as 32-bit values, cut or kept short as they came.
std::vector<int32_t> ValuesOf(std::span<const uint8_t> data, std::size_t limit) {
    // Only whole 4-byte values are kept. For example, 10 bytes give 2 values and the last 2 bytes
    // are dropped, and bytes beyond `limit` are cut off first.
    std::vector<int32_t> values(std::min(data.size(), limit) / sizeof(int32_t));
    // memcpy rather than a pointer cast, because the copy's bytes need not be aligned for int32_t.
    std::memcpy(values.data(), data.data(), values.size() * sizeof(int32_t));
    return values;
}

}  // namespace

void CMainWnd::InitMusic() {
    // The user's AudioFile.json in the data folder, paired with the program's default copy, which
    // the load repairs from.
    music_ = std::make_unique<MusicLink>(
        env_.ipc, env_.companion,
        AudioFile(env_.dataRoot / "AudioFile.json", env_.defaultData / "AudioFile.json"));
    music_->Load();
    SetTimer(kMusicTimer, kMusicTimerMs);
}

COvantisUSBDevice* CMainWnd::FirstKeyboard() const {
    if (!devices_) return nullptr;
    // The first keyboard page in the list's order is the only one that music drives; other
    // keyboards get neither levels nor bars.
    const auto keyboards = devices_->PagesOfKind(device_kind::kKeyboard);
    return keyboards.empty() ? nullptr : keyboards.front();
}

CAudioRecordUI* CMainWnd::MusicBarsOf(COvantisUSBDevice* page) {
    if (page == nullptr) return nullptr;
    auto* bars =
        dynamic_cast<CAudioRecordUI*>(PaintManager().FindSubControlByName(page, kMusicBarsName));
    // Hidden bars count as none, so OnLevels skips SetLevels while the music group is not shown.
    return bars != nullptr && bars->IsVisible() ? bars : nullptr;
}

bool CMainWnd::RouteMusicNotify(ui::TNotifyUI& msg) {
    // Before InitMusic has run, or for a notification without a sender, this returns false: not
    // handled here.
    if (!music_ || msg.sender == nullptr) return false;
    const std::string& name = msg.sender->GetName();
    if (msg.type == ui::notify_type::kClick && name == kStylesButton) {
        // Only an edited set that comes back from the styles window is kept, written and sent;
        // otherwise the styles stay as they were.
        if (auto edited =
                ShowMusicWnd(MessageEnv::Of(*this), this, music_->Styles(), Context().Dpi())) {
            music_->TakeStyles(*edited);
        }
        return true;
    }
    if (msg.type != ui::notify_type::kValueChanged) return false;
    for (std::size_t c = 0; c < kColourSliders.size(); ++c) {
        if (name != kColourSliders[c]) continue;
        auto* slider = dynamic_cast<ui::CSliderUI*>(msg.sender);
        // When the sender is not a CSliderUI, the value is taken from wParam instead.
        const int value = slider != nullptr ? slider->GetValue() : static_cast<int>(msg.wParam);
        // The label beside this slider: every keyboard page has its own.
        ui::CControlUI* row = msg.sender->GetParent();
        // The label is looked up inside the slider's parent row, so each keyboard page updates its
        // own label; with no parent, the window-wide control of that name is used. For example,
        // the G slider at 128 makes its label read "G 128".
        if (ui::CControlUI* label = row != nullptr
                                        ? PaintManager().FindSubControlByName(row, kColourLabels[c])
                                        : PaintManager().FindControl(kColourLabels[c])) {
            label->SetText(std::string(kColourFormats[c]) + std::to_string(value));
        }
        // c runs 0..2 in R, G, B order, which matches MusicLink's channels.
        music_->OnColourSlider(static_cast<int>(c), value);
        return true;
    }
    return false;
}

void CMainWnd::RouteMusicCopy(const ipc::CopyData& copy) {
    // With no keyboard the levels still reach MusicLink, so the bands keep taking frames; only the
    // keyboard and bars are skipped.
    if (!music_ || copy.data.empty()) return;
    COvantisUSBDevice* keyboard = FirstKeyboard();
    if (copy.kind == ipc::copy_kind::kAudioLevels) {
        // Each copy kind is cut at its own size limit; copies of any other kind are ignored.
        const std::vector<int32_t> levels = ValuesOf(copy.data, ipc::kAudioLevelsSize);
        music_->OnLevels(levels, keyboard, MusicBarsOf(keyboard));
    } else if (copy.kind == ipc::copy_kind::kAudioValues) {
        const std::vector<int32_t> values = ValuesOf(copy.data, ipc::kAudioValuesSize);
        music_->OnValues(values, keyboard);
    }
}

void CMainWnd::UpdateMusicCompanion() {
    if (!music_ || shutDown_) return;
    COvantisUSBDevice* keyboard = FirstKeyboard();
    const bool music = keyboard != nullptr && ShowsMusicEffect(*keyboard);
    // The layout is looked up only when what it shows changes.
    if (keyboard != musicPage_ || music != musicShown_) {
        musicPage_ = keyboard;
        musicShown_ = music;
        // The music group and its colour sliders are shown or hidden together on the current
        // keyboard's page.
        for (std::string_view name : {kMusicLayoutName, kMusicColourLayoutName}) {
            ui::CControlUI* layout =
                keyboard != nullptr ? PaintManager().FindSubControlByName(keyboard, name) : nullptr;
            if (layout != nullptr) layout->SetVisible(music);
        }
    }
    const CDeviceOptionUI* entry = keyboard != nullptr ? devices_->EntryOf(keyboard) : nullptr;
    // The companion runs only while the keyboard's device list entry is visible. SetMusicInUse
    // acts on changes alone, so calling it on every timer tick starts or stops nothing twice.
    music_->SetMusicInUse(music && entry != nullptr && entry->IsVisible());
}

}  // namespace halvorn
