/*
 * Turns an R/G/B edit's text into a channel byte, splits a numbered control name into its index,
 * and enables or disables a whole control subtree.
 */
#include "panels/light/light_values.h"

#include <string>

#include "platform/ui/control.h"
#include "profile/text_utils.h"

namespace halvorn::light {

uint8_t ParseChannel(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned value = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        // Saturates: any longer number is above 255 anyway.
        if (value <= 255) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // A bare sign, or a minus before digits, gives 0: "-5" is 0, "+7" is 7, "300" saturates to
    // 255.
    if (!digits || negative) return 0;
    return static_cast<uint8_t>(value > 255 ? 255 : value);
}

int NameIndex(std::string_view name, std::string_view prefix) {
    std::string head;
    int index = -1;
    if (!SplitNameIndex(name, head, index) || head != prefix) return -1;
    return index;
}

void EnableSubtree(ui::CControlUI& control, bool enabled) {
    control.FindControl([enabled](ui::CControlUI* c) {
        c->SetEnabled(enabled);
        // Returning false lets the search go on, so the call reaches the rest of the subtree.
        return false;
    });
}

}  // namespace halvorn::light
