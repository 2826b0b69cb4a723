/*
 * Turns message names into process-wide identifiers: the six named messages are registered once
 * and cached, and a hook or game name is registered only when it is in the known list.
 */
#include "app/message_ids.h"

#include "platform/loop/registered_messages.h"

namespace halvorn {

const RegisteredMessages& Registered() {
    // A function-local static, so the registrations run on the first call only.
    static const RegisteredMessages ids = {
        RegisterMessage(message_name::kInstance),
        RegisterMessage(message_name::kSettingsRelay),
        RegisterMessage(message_name::kLightOwnerNotice),
        RegisterMessage(message_name::kLightOwnerRequest),
        RegisterMessage(message_name::kToolQuery),
        RegisterMessage(message_name::kAudioWindow),
    };
    return ids;
}

uint32_t HookMessageId(std::string_view name) {
    for (const HookMessage& m : kHookAndGameMessages) {
        if (m.name == name) return RegisterMessage(name);
    }
    return 0;
}

}  // namespace halvorn
