#include "models/keyboard_layout.h"

#include <array>
#include <span>

namespace halvorn::keyboard {
namespace {

// The keys that tell a layout, by their usage, first match wins. A JIS board
// has the key beside Enter too, so JIS is asked first.
struct LayoutMarks {
    BoardLayout layout;
    std::string_view name;
    std::span<const uint8_t> usages;
};

constexpr uint8_t kJisUsages[] = {0x87, 0x88, 0x89, 0x8A, 0x8B, 0x90, 0x91};
constexpr uint8_t kIsoUsages[] = {0x64, 0x32};  // beside left Shift, beside Enter

constexpr std::array<LayoutMarks, 3> kLayouts = {{
    {BoardLayout::kJis, "jis", kJisUsages},
    {BoardLayout::kIso, "iso", kIsoUsages},
    {BoardLayout::kUs, "us", {}},
}};

int IndexOfUsage(uint8_t usage) {
    const auto& codes = KeyCodeTable();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == KeyCode{0x20, 0x00, usage}) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

std::string_view BoardLayoutName(BoardLayout layout) {
    for (const LayoutMarks& marks : kLayouts) {
        if (marks.layout == layout) return marks.name;
    }
    return "us";
}

KeySet KeysOnKeyboard(const KeyPositionMap& map, std::size_t tableKeys) {
    const PositionIndexMap owners = BuildPositionIndexMap(map);
    KeySet keys;
    for (int index = 0; index < kKeyIndexCount; ++index) {
        const uint8_t q = map[static_cast<std::size_t>(index)];
        if (q != kNoPosition && q < tableKeys && owners[q] == index) keys.set(index);
    }
    return keys;
}

BoardLayout DecideBoardLayout(const KeySet& keys) {
    for (const LayoutMarks& marks : kLayouts) {
        for (uint8_t usage : marks.usages) {
            const int index = IndexOfUsage(usage);
            if (index >= 0 && keys.test(static_cast<std::size_t>(index))) return marks.layout;
        }
    }
    return BoardLayout::kUs;
}

}  // namespace halvorn::keyboard
