/*
 * Registers the panel controls with the UI control factory, each under its class string. Each
 * entry's lambda builds a new instance every time it is called, and the caller gets ownership
 * through the unique_ptr.
 */
#include "panels/register_panels.h"

#include <memory>

#include "panels/audio/magic_control_ui.h"
#include "panels/audio/voice6533_control_ui.h"
#include "panels/device_profile_ui.h"
#include "panels/keyset/key_set_control_ui.h"
#include "panels/light/light_control_ui.h"
#include "panels/macro/macro_control_ui.h"
#include "panels/recoil/shoot_control_ui.h"
#include "platform/ui/ui_context.h"

namespace halvorn {

// The factory can build these seven panels only after this has run. Each string has to match,
// character for character, the name the factory is later asked for.
void RegisterPanelControls(ui::ControlFactory& factory) {
    // By their C++ names; the factory knows them by their class strings.
    factory.Register("CDeviceProfileUI", [] { return std::make_unique<CDeviceProfileUI>(); });
    factory.Register("CLightControlUI", [] { return std::make_unique<CLightControlUI>(); });
    factory.Register("CMacroControlUI", [] { return std::make_unique<CMacroControlUI>(); });
    factory.Register("CKeySetControlUI", [] { return std::make_unique<CKeySetControlUI>(); });
    factory.Register("CShootControlUI", [] { return std::make_unique<CShootControlUI>(); });
    factory.Register("CVoice6533ControlUI", [] { return std::make_unique<CVoice6533ControlUI>(); });
    factory.Register("CMagicControlUI", [] { return std::make_unique<CMagicControlUI>(); });
}

}  // namespace halvorn
