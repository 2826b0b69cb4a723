#include "platform/ipc/device_api.h"

#include <algorithm>

namespace halvorn::ipc {

ApiChanges CompareObjects(const std::vector<ApiObject>& before,
                          const std::vector<ApiObject>& after) {
    ApiChanges changes;
    const auto find = [](const std::vector<ApiObject>& list, const std::string& name) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const ApiObject& o) { return o.name == name; });
        return it == list.end() ? nullptr : &*it;
    };
    for (const ApiObject& old : before) {
        if (find(after, old.name) == nullptr) changes.removed.push_back(old);
    }
    for (const ApiObject& now : after) {
        const ApiObject* old = find(before, now.name);
        if (old == nullptr) {
            changes.added.push_back(now);
            continue;
        }
        for (const auto& [interface, properties] : now.interfaces) {
            const auto was = old->interfaces.find(interface);
            ApiChanges::Changed changed{now.name, interface, {}};
            for (const auto& [name, value] : properties) {
                if (was == old->interfaces.end()) {
                    changed.properties.emplace(name, value);
                    continue;
                }
                const auto it = was->second.find(name);
                if (it == was->second.end() || it->second != value) {
                    changed.properties.emplace(name, value);
                }
            }
            if (!changed.properties.empty()) changes.changed.push_back(std::move(changed));
        }
    }
    return changes;
}

}  // namespace halvorn::ipc
