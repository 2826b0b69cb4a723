#pragma once

// The controls of a panel, looked up by name within it on first use and
// kept (they live as long as the panel). A control not there yet is looked
// for again next time.

#include <map>
#include <string>
#include <string_view>

#include "platform/ui/control.h"

namespace halvorn {

class NamedControls {
public:
    explicit NamedControls(ui::CControlUI& owner) : owner_(owner) {}

    template <typename T>
    T* Find(std::string_view name) {
        auto it = found_.find(name);
        if (it == found_.end()) {
            ui::CControlUI* control = owner_.FindSubControl(name);
            if (control == nullptr) return nullptr;
            it = found_.emplace(std::string(name), control).first;
        }
        return dynamic_cast<T*>(it->second);
    }

private:
    ui::CControlUI& owner_;
    std::map<std::string, ui::CControlUI*, std::less<>> found_;
};

}  // namespace halvorn
