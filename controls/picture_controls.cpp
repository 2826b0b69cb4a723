/*
 * Registers the picture-page controls with a control factory, so a layout naming one of these
 * class strings gets a new object of that type.
 */
#include "controls/picture_controls.h"

#include <memory>

#include "controls/audio_record.h"
#include "controls/combo_edit_container_element.h"
#include "controls/device_key_button.h"
#include "controls/hand_img_button.h"
#include "controls/hand_img_select_button.h"
#include "controls/redio_macro_button.h"
#include "controls/select_panel.h"
#include "platform/ui/ui_context.h"

namespace halvorn {

namespace {

// Each class string gets a creator that returns a new, default-constructed T in a unique_ptr on
// every call, so no two controls share an object.
template <typename T>
void Add(ui::ControlFactory& factory, std::string_view className) {
    factory.Register(className, [] { return std::make_unique<T>(); });
}

}  // namespace

void RegisterPictureControls(ui::ControlFactory& factory) {
    // By their C++ names; the factory knows them by their class strings.
    Add<CDeviceKeyButtonUI>(factory, "CDeviceKeyButtonUI");
    Add<CSelectPanelUI>(factory, "CSelectPanelUI");
    Add<CHandImgButtonUI>(factory, "CHandImgButtonUI");
    Add<CHandImgSelectButtonUI>(factory, "CHandImgSelectButtonUI");
    Add<CRedioMacroButtonUI>(factory, "CRedioMacroButtonUI");
    Add<CComboEditContainerElementUI>(factory, "CComboEditContainerElementUI");
    Add<CAudioRecordUI>(factory, "CAudioRecordUI");
}

}  // namespace halvorn
