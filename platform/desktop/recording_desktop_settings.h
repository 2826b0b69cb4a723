#pragma once

// The desktop settings seam for tests: records what was asked instead of
// starting anything, and answers as told.

#include <vector>

#include "platform/desktop/desktop_settings.h"

namespace halvorn::desktop {

class RecordingDesktopSettings : public IDesktopSettings {
public:
    bool Open(SettingsPage page) override {
        opened.push_back(page);
        return available;
    }

    std::vector<SettingsPage> opened;
    bool available = true;  // false: as a desktop without a settings tool
};

}  // namespace halvorn::desktop
