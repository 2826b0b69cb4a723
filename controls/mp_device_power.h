#pragma once

// The power display of a device page: battery level and charge state of a
// device with a battery, the wireless mark of a mouse read through its
// receiver, and the phone lying on a mouse pad. It is built from its layout
// when the page is made and shown in the window's title bar.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/controls/layouts.h"

namespace halvorn {

namespace ui {
class CProgressUI;
}

// What a power block shows, decided from its bytes alone.
struct PowerView {
    int level = 0;          // 0..100
    bool wireless = false;  // read through the receiver
    bool showWirelessMark = false;
    // Charge state picture and whether the progress bar shows; unchanged
    // (empty picture) for an unknown state.
    std::string statePicture;
    bool progressVisible = true;
    // The phone on the charger (none, iphone, samsung, other), its picture
    // and tooltip (mouse pad only; empty otherwise).
    std::string_view phone;
    std::string phoneTip;
    std::string phonePicture;
};
inline constexpr std::size_t kPowerBlockSize = 6;
// Bytes past the block's end count as 0; a level above 100 shows as 100.
PowerView DecidePowerView(std::span<const uint8_t> block, uint16_t kind);

class CMpDevicePowerUI : public ui::CHorizontalLayoutUI {
public:
    static constexpr std::string_view kLayout = "XML/MpDevicePower.xml";

    std::string_view GetClass() const override { return "MpDevicePower"; }

    // Builds the display from its layout inside this control; false (with
    // Error()) when the layout cannot be read.
    bool Build(std::string_view layout = kLayout);
    const std::string& Error() const { return error_; }

    void SetKindAndVariant(uint16_t kind, uint16_t variant);
    uint16_t Kind() const { return kind_; }
    void SetBatteryVisible(bool visible);
    // Shows up to 64 bytes of a power block; a display whose layout lacks one
    // of its controls shows nothing.
    void ShowPowerStatus(std::span<const uint8_t> block);

    void DoEvent(ui::UIEvent& event) override;

private:
    bool FindControls();

    uint16_t kind_ = 0;
    uint16_t variant_ = 0;
    std::string error_;
    ui::CControlUI* area_ = nullptr;
    ui::CControlUI* value_ = nullptr;
    ui::CControlUI* wireless_ = nullptr;
    ui::CProgressUI* progress_ = nullptr;
    ui::CControlUI* state_ = nullptr;
    ui::CControlUI* phone_ = nullptr;
};

}  // namespace halvorn
