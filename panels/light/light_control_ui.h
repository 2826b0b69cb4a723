#pragma once

// The lighting panel of a device page: the effect (mode) combo, brightness,
// speed, direction, colour (palette, R/G/B edits, swatches) and multicolour
// flag, the keyboard's custom key groups and theme sub-mode, the music
// lighting's style and colours, and the same-mode button that puts every
// connected device on the same effect.
//
// The panel shows; the device keeps. Setters and getters work on the
// controls only; the handlers (HandleNotify) read the panel, change the
// current device's light record or audio light record, store and apply it,
// and show the result again.
//
// Set-up, by the device class when it builds its page: SetDeviceKind,
// FillModeList, then ShowDevice after every profile load. The main window
// plugs in the screen size, the device list (SetDevicesProvider) and the
// synchronised effect (SetSyncHandler) and the prompts, and calls SetSameModeAllowed
// whenever the number of connected devices changes.
//
// Missing controls: getters give a neutral value and setters do nothing,
// except the music-lighting operations, which throw std::logic_error naming
// the operation (the skin always has those controls).

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/audio_light_panel.h"
#include "panels/prompts.h"
#include "platform/ui/controls/layouts.h"
#include "platform/ui/notify.h"
#include "profile/profile_records.h"

namespace halvorn::ui {
class CComboUI;
class CControlUI;
class CColorPaletteUI;
class CEditUI;
class COptionUI;
class CSliderUI;
}  // namespace halvorn::ui

namespace halvorn {

class COvantisUSBDevice;
class COvantisKeyboardDevice;

class CLightControlUI : public ui::CHorizontalLayoutUI, public IAudioLightPanel {
public:
    static constexpr int kItemHeight = 30;

    using DevicesProvider = std::function<std::vector<COvantisUSBDevice*>()>;
    // The synchronised effect's style (0 breathing, 1 static, 2 blinking,
    // 3 colour wheel, 4 off) and the shared values (bytes 1 to 7 of the record).
    using SyncHandler = std::function<void(int style, const LightModeRecord& shared)>;

    std::string_view GetClass() const override { return "LightControl"; }

    // --- Set-up ----------------------------------------------------------------

    // 1 keyboard, 2 mouse, 3 mouse pad, 7 headset (4 and 5 have layouts too).
    void SetDeviceKind(int kind) { deviceKind_ = kind; }
    int GetDeviceKind() const { return deviceKind_; }
    // The effect names (language keys) and whether each is offered, then the
    // brightness and speed maxima.
    void FillModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                      int maxBrightness, int maxSpeed);
    // The light record, the custom group and the audio record of `device`.
    void ShowDevice(COvantisUSBDevice& device);

    // --- Wiring by the main window ---------------------------------------------

    // Passed to WriteSettings with each change.
    void SetScreenSize(int width, int height) {
        screenWidth_ = width;
        screenHeight_ = height;
    }
    // Every device page; those with an open command channel take part in
    // same-mode synchronisation. Without it only the current device does.
    void SetDevicesProvider(DevicesProvider provider) { devices_ = std::move(provider); }
    // Who is told when a device refuses a change; the trace without.
    void SetPrompts(IPrompts* prompts) { prompts_ = prompts; }
    void SetSyncHandler(SyncHandler handler) { syncHandler_ = std::move(handler); }
    // Opens the colour window on the colour shown: the colour the user
    // confirmed, or none. Without it the colour preview is only a preview.
    using ColourPicker = std::function<std::optional<uint32_t>(uint32_t initial)>;
    void SetColourPicker(ColourPicker picker) { colourPicker_ = std::move(picker); }
    // True while more than one device is connected; shows or hides the
    // same-mode button for the selected effect.
    void SetSameModeAllowed(bool allowed);
    bool IsSameModeAllowed() const { return sameModeAllowed_; }

    // Acts on the notifications of the panel's controls for `device`, the
    // current page, and on clicks of the page's key buttons ("key_" + index)
    // while the page shows its lighting. True when it acted.
    bool HandleNotify(const ui::TNotifyUI& msg, COvantisUSBDevice& device);

    // --- The light record --------------------------------------------------------

    // Shows every field of the record and lays the panel out for its mode.
    void SetLightInfo(const LightModeRecord& record);
    // Selects mode `index` (without a notification) and lays the panel out.
    void SelectMode(int index);
    int GetSelectedMode();  // -1 without the combo or a selection
    void ApplyModeLayout(int kind, int mode);

    void SelectCustomGroup(int index);
    int GetSelectedCustomGroup();  // -1 when missing
    void SelectZzccMode(int index);
    int GetSelectedZzccMode();  // -1 when missing
    void SetBrightness(int value);
    int GetBrightness();  // 0 when missing
    void SetSpeed(int value);
    int GetSpeed();  // 0 when missing
    // Channel 0 red, 1 green, 2 blue.
    void SetColourText(int channel, std::string_view text);
    std::string GetColourText(int channel);  // "" when missing
    // The palette and the colour preview (ARGB).
    void SetPaletteColour(uint32_t argb);
    uint32_t GetPaletteColour();  // 0xFF000000 when missing
    void SetMultiColour(bool on);
    bool GetMultiColour();
    // Non-zero selects the first direction option, zero the second.
    void SetDirection(int direction);
    // The background colour of "color_option_" + n; 0 when there is none.
    uint32_t GetPresetColour(int n);

    // --- The audio light record --------------------------------------------------

    // Shows the record; its colorTypeFlags says which colour the colour
    // controls edit (1 foreground, 0 background).
    void SetAudioLightInfo(const AudioLightRecord& record);
    // The record as the controls show it; with `takeColour` the preview's
    // colour goes into the colour being edited.
    AudioLightRecord GetAudioLightInfo(bool takeColour);
    const AudioLightRecord& AudioRecord() const { return audio_; }
    // The page's side of the record; a panel without the audio controls
    // only keeps it.
    void ShowAudioLightRecord(const std::array<int, 3>& words) override;
    std::array<int, 3> AudioLightRecordShown() override;
    // The background colour of "audiocolor_option_" + n; 0 when there is none.
    uint32_t GetAudioPresetColour(int n);
    // The text of the audio colour edit of channel 0, 1 or 2; "" otherwise.
    std::string GetLightAudioColor(int channel);
    uint32_t GetAudioPaletteColour();  // 0xFF000000 when missing

private:
    bool HasAudioControls();
    // Looked up by name on first use and kept; they live as long as the panel.
    ui::CControlUI* Cached(std::string_view name);
    template <typename T>
    T* Find(std::string_view name) {
        return dynamic_cast<T*>(Cached(name));
    }
    bool Owns(const ui::CControlUI* control) const;
    // The device's lighting panel, or null.
    static CLightControlUI* PanelOf(COvantisUSBDevice& device);
    // The layout kind of a device: its panel's, else from its identity.
    static int KindOf(COvantisUSBDevice& device);

    // The handlers.
    bool HandleOwnControl(const ui::TNotifyUI& msg, COvantisUSBDevice& device);
    bool HandleAudio(const ui::TNotifyUI& msg, COvantisUSBDevice& device);
    void Apply(COvantisUSBDevice& device, LightModeRecord record);
    void DropUnofferedColourCycle(COvantisUSBDevice& device, LightModeRecord& record);
    // The settings block to the device; a refused one is told, and the
    // device's panel shows what the device holds.
    void WriteSettings(COvantisUSBDevice& device);
    void OnModeSelected(COvantisUSBDevice& device);
    void OnCustomGroupSelected(COvantisKeyboardDevice& keyboard);
    void OnZzccSelected(COvantisUSBDevice& device);
    void OnColourPicked(COvantisUSBDevice& device, uint32_t argb);
    void OnColourEdited(COvantisUSBDevice& device, int channel);
    void OnSameMode(COvantisUSBDevice& device);
    void SetAllCustomKeys(COvantisKeyboardDevice& keyboard, bool on);
    void StoreAudio(COvantisUSBDevice& device, const AudioLightRecord& record);
    void OnAudioColour(COvantisUSBDevice& device, uint32_t argb, bool swatch);
    void OnAudioEdited(COvantisUSBDevice& device, int channel);

    int deviceKind_ = 0;
    bool sameModeAllowed_ = false;
    AudioLightRecord audio_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    DevicesProvider devices_;
    SyncHandler syncHandler_;
    ColourPicker colourPicker_;
    IPrompts* prompts_ = nullptr;
    std::map<std::string, ui::CControlUI*, std::less<>> found_;
};

}  // namespace halvorn
