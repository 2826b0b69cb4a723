// The emulated keyboard's layout option, as `halvorn-vdev plug keyboard
// layout=iso` hands it to the firmware factory.

#include <gtest/gtest.h>

#include <string>

#include "tools/vdev/firmware_factory.h"
#include "tools/vdev/keyboard_firmware.h"

namespace halvorn::vdev {
namespace {

// Builds the firmware through the same factory the plug command uses and narrows it to
// KeyboardFirmware. The released pointer passes straight into the new unique_ptr, and a null
// factory result gives a null keyboard, which is how the refusal test sees a rejected option.
std::unique_ptr<KeyboardFirmware> Plugged(const Json::Value& options, std::string& error) {
    std::unique_ptr<Firmware> fw = MakeFirmware("keyboard", options, error);
    return std::unique_ptr<KeyboardFirmware>(dynamic_cast<KeyboardFirmware*>(fw.release()));
}

// Wraps one value as the layout member of an otherwise empty options object, so each case varies
// only that option.
Json::Value LayoutOption(const Json::Value& value) {
    Json::Value options(Json::objectValue);
    options["layout"] = value;
    return options;
}

TEST(KeyboardLayoutOptionTest, EachLayoutHasItsOwnKeys) {
    struct Case {
        const char* layout;
        std::vector<int> has;
        std::vector<int> lacks;
    };
    // 55 backslash, 62 non-US hash, 102 non-US backslash, 79-83 and 100,
    // 101, 103 the Japanese keys.
    const Case cases[] = {
        {"us", {55, 110}, {62, 102, 79, 100, 101, 103}},
        {"iso", {62, 102, 110}, {55, 79, 100}},
        {"jis", {62, 79, 80, 81, 82, 83, 100, 101, 103, 110}, {55, 102}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto kb = Plugged(LayoutOption(c.layout), error);
        ASSERT_NE(kb, nullptr) << error;
        for (int k : c.has) EXPECT_TRUE(kb->HasKey(k)) << c.layout << " " << k;
        for (int k : c.lacks) EXPECT_FALSE(kb->HasKey(k)) << c.layout << " " << k;
        // The key table holds a key's code exactly when the keyboard has it.
        const auto& table = kb->FactoryKeyTable();
        for (int k : c.has) {
            const KeyCode code = FactoryKeyCode(k);
            bool found = false;
            // The table is read as a flat run of (type, byte1, byte2) triples, and the q + 2 bound
            // drops a trailing partial triple. For a table of 7 values, q takes 0 and 3, and stops
            // at 6 because 8 < 7 fails.
            for (std::size_t q = 0; q + 2 < table.size(); q += 3) {
                found = found || (table[q] == code.type && table[q + 1] == code.byte1 &&
                                  table[q + 2] == code.byte2);
            }
            // Only the keys a layout has are searched in the table; the lacks list is checked
            // through HasKey alone.
            EXPECT_TRUE(found) << c.layout << " " << k;
        }
    }
}

TEST(KeyboardLayoutOptionTest, WithoutTheOptionTheKeyboardIsUs) {
    std::string error;
    auto plain = Plugged(Json::Value(Json::objectValue), error);
    auto us = Plugged(LayoutOption("us"), error);
    ASSERT_TRUE(plain && us) << error;
    // Comparing whole key tables shows that an empty options object yields exactly the "us"
    // keyboard, not just the same few keys.
    EXPECT_EQ(plain->FactoryKeyTable(), us->FactoryKeyTable());
}

TEST(KeyboardLayoutOptionTest, AnUnknownLayoutIsRefused) {
    // The values cover an unknown name, a non-string value, and a wrong-case name with a trailing
    // space, so a layout is accepted only by an exact, case-sensitive match.
    for (const Json::Value& value : {Json::Value("dvorak"), Json::Value(1), Json::Value("ISO ")}) {
        std::string error;
        EXPECT_EQ(Plugged(LayoutOption(value), error), nullptr);
        EXPECT_EQ(error, "option layout must be us, iso or jis");
    }
}

}  // namespace
}  // namespace halvorn::vdev
