// The device files that give identifiers to the kinds the supported-interface
// table leaves at 0000:0000.

#include "device/device_identifiers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/device_page_tables.h"
#include "platform/trace/trace.h"
#include "tests/support/emulator_identifiers.h"
#include "tests/support/profile_test_files.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using device_kind::kHeadset;
using device_kind::kKeyboard;
using device_kind::kKeyboardReceiver;
using device_kind::kMouse;
using device_kind::kMousePad;
using device_kind::kMouseReceiver;

// Vendor, product and source of one kind's entry, with defaulted equality so a whole triple is
// compared in one EXPECT_EQ.
struct Ids {
    uint16_t vendorId;
    uint16_t productId;
    IdentifierSource source;
    bool operator==(const Ids&) const = default;
};

// Fails the test when the kind has no entry but still returns a zero triple, so the caller's
// comparison reports as well.
Ids Of(const DeviceIdentifiers& ids, uint16_t kind) {
    const DeviceIdentifier* e = ids.ForKind(kind);
    EXPECT_NE(e, nullptr) << kind;
    return e ? Ids{e->vendorId, e->productId, e->source} : Ids{};
}

class DeviceIdentifiersTest : public ::testing::Test {
protected:
    // Sends trace text into traces_ so tests can check which refusals were reported; the earlier
    // sink is kept for TearDown.
    void SetUp() override {
        previous_ = SetTraceSink([this](std::string_view text) { traces_.emplace_back(text); });
    }
    // Restores the sink and installs an empty DeviceIdentifiers, so identifiers installed by one
    // test do not reach the shared tables the next test reads.
    void TearDown() override {
        SetTraceSink(previous_);
        InstallDeviceIdentifiers(DeviceIdentifiers());
    }
    // True when any trace line contains both "refused" and the given text; an empty part matches
    // any refusal.
    bool TracedRefusal(const std::string& part) const {
        for (const std::string& t : traces_) {
            if (t.find("refused") != std::string::npos && t.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    TraceSink previous_;
    std::vector<std::string> traces_;
};

constexpr IdentifierSource kBuiltIn = IdentifierSource::kBuiltIn;
constexpr IdentifierSource kSystem = IdentifierSource::kSystemFile;
constexpr IdentifierSource kUser = IdentifierSource::kUserFile;

// A fresh DeviceIdentifiers has one built-in entry for each of six kinds: keyboard and headset
// with fixed identifiers, the other four at zero.
TEST_F(DeviceIdentifiersTest, BuiltInAreTheTablesOwn) {
    DeviceIdentifiers ids;
    EXPECT_EQ(Of(ids, kKeyboard), (Ids{0x3A17, 0x6E21, kBuiltIn}));
    EXPECT_EQ(Of(ids, kHeadset), (Ids{0x2B54, 0x1D07, kBuiltIn}));
    for (uint16_t kind : {kKeyboardReceiver, kMouse, kMouseReceiver, kMousePad}) {
        EXPECT_EQ(Of(ids, kind), (Ids{0, 0, kBuiltIn})) << kind;
    }
    EXPECT_EQ(ids.Entries().size(), 6u);
}

// Identifiers may be hex strings with or without 0x in either case, or decimal numbers, so 4660
// and 22136 become 0x1234 and 0x5678; the user file may hold comments, replaces the system file's
// mouse entry and leaves its mouse-pad entry.
TEST_F(DeviceIdentifiersTest, UserFileAddsToTheSystemFileAndReplacesItsEntries) {
    DeviceIdentifiers ids;
    ASSERT_TRUE(ids.AddFileText(R"({"Devices": [
        {"Kind": "mouse", "Vendor": "1A2B", "Product": "0x3C4D"},
        {"Kind": "mouse-pad", "Vendor": 4660, "Product": 22136}]})",
                                kSystem, "/usr/share/DefaultData/devices.json"));
    ASSERT_TRUE(ids.AddFileText(R"({"Devices": [
        // comments are allowed
        {"Kind": "mouse", "Vendor": "1a2b", "Product": "3c4e"},
        {"Kind": "keyboard-receiver", "Vendor": "3A17", "Product": "6E22"}]})",
                                kUser, "/home/u/.config/Halvorn Device/devices.json"));
    EXPECT_EQ(Of(ids, kMouse), (Ids{0x1A2B, 0x3C4E, kUser}));
    EXPECT_EQ(Of(ids, kMousePad), (Ids{0x1234, 0x5678, kSystem}));
    EXPECT_EQ(Of(ids, kKeyboardReceiver), (Ids{0x3A17, 0x6E22, kUser}));
    EXPECT_EQ(Of(ids, kMouseReceiver), (Ids{0, 0, kBuiltIn}));
    // The winning entry also records the file it came from.
    EXPECT_EQ(ids.ForKind(kMouse)->file, fs::path("/home/u/.config/Halvorn Device/devices.json"));
}

TEST_F(DeviceIdentifiersTest, MalformedFileIsRefusedWholeAndChangesNothing) {
    // Each text breaks one rule: cut-short JSON, a top-level array, Devices not an array, a
    // non-object element, an unknown kind, a vendor over four hex digits, a zero vendor, non-hex
    // digits, or no Product.
    const char* const malformed[] = {
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"})",  // cut short
        R"([{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"}])",
        R"({"Devices": {"Kind": "mouse"}})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"}, 7]})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"},
                        {"Kind": "trackball", "Vendor": "1A2B", "Product": "3C4E"}]})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"},
                        {"Kind": "mouse-pad", "Vendor": "12345", "Product": "1"}]})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"},
                        {"Kind": "mouse-pad", "Vendor": "0", "Product": "1"}]})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B", "Product": "3C4D"},
                        {"Kind": "mouse-pad", "Vendor": "xyz", "Product": "1"}]})",
        R"({"Devices": [{"Kind": "mouse", "Vendor": "1A2B"}]})",
    };
    // Each refused file leaves the earlier system entry and the built-ins as they were, even when
    // its first entry was valid, and traces a refusal naming the file.
    for (const char* text : malformed) {
        DeviceIdentifiers ids;
        ASSERT_TRUE(ids.AddFileText(R"({"Devices": [{"Kind": "mouse-receiver",
                                        "Vendor": "3A17", "Product": "6E32"}]})",
                                    kSystem, "system.json"));
        traces_.clear();
        EXPECT_FALSE(ids.AddFileText(text, kUser, "user.json")) << text;
        EXPECT_EQ(Of(ids, kMouse), (Ids{0, 0, kBuiltIn})) << text;
        EXPECT_EQ(Of(ids, kMousePad), (Ids{0, 0, kBuiltIn})) << text;
        EXPECT_EQ(Of(ids, kMouseReceiver), (Ids{0x3A17, 0x6E32, kSystem})) << text;
        EXPECT_TRUE(TracedRefusal("user.json")) << text;
    }
}

// Unlike a malformed file, entries breaking these rules are dropped one by one and the rest kept:
// keyboard and headset cannot be changed, and no entry may take identifiers another kind already
// holds.
TEST_F(DeviceIdentifiersTest, EntriesThatWouldReplaceTheKeyboardsOrHeadsetsAreRefusedAlone) {
    DeviceIdentifiers ids;
    ASSERT_TRUE(ids.AddFileText(R"({"Devices": [
        {"Kind": "keyboard", "Vendor": "1111", "Product": "2222"},
        {"Kind": "headset", "Vendor": "1111", "Product": "3333"},
        {"Kind": "mouse", "Vendor": "3A17", "Product": "6E21"},
        {"Kind": "mouse-pad", "Vendor": "2B54", "Product": "1D07"},
        {"Kind": "mouse-receiver", "Vendor": "3A17", "Product": "6E32"},
        {"Kind": "keyboard-receiver", "Vendor": "3A17", "Product": "6E32"}]})",
                                kUser, "user.json"));
    EXPECT_EQ(Of(ids, kKeyboard), (Ids{0x3A17, 0x6E21, kBuiltIn}));
    EXPECT_EQ(Of(ids, kHeadset), (Ids{0x2B54, 0x1D07, kBuiltIn}));
    EXPECT_EQ(Of(ids, kMouse), (Ids{0, 0, kBuiltIn}));
    EXPECT_EQ(Of(ids, kMousePad), (Ids{0, 0, kBuiltIn}));
    // The good entry stays; the next one would make two kinds share it.
    EXPECT_EQ(Of(ids, kMouseReceiver), (Ids{0x3A17, 0x6E32, kUser}));
    EXPECT_EQ(Of(ids, kKeyboardReceiver), (Ids{0, 0, kBuiltIn}));
    EXPECT_TRUE(TracedRefusal("the table fixes that kind's identifiers"));
    EXPECT_TRUE(TracedRefusal("identifiers of the keyboard"));
    EXPECT_TRUE(TracedRefusal("identifiers of the headset"));
    EXPECT_TRUE(TracedRefusal("identifiers of the mouse (receiver)"));
}

// The system directory's file is read before the user directory's; a missing user file adds
// nothing, and a present one wins for the kinds it names.
TEST_F(DeviceIdentifiersTest, FilesOnDiskLoadSystemThenUserAndAMissingOneAddsNothing) {
    const test::TempDir dir;
    const fs::path& root = dir.Path();
    fs::create_directories(root / "DefaultData");
    fs::create_directories(root / "config");
    std::ofstream(root / "DefaultData" / "devices.json")
        << R"({"Devices": [{"Kind": "mouse", "Vendor": "3A17", "Product": "6E31"}]})";
    DeviceIdentifiers onlySystem = LoadDeviceIdentifiers(root / "DefaultData", root / "config");
    EXPECT_EQ(Of(onlySystem, kMouse), (Ids{0x3A17, 0x6E31, kSystem}));

    std::ofstream(root / "config" / "devices.json")
        << R"({"Devices": [{"Kind": "mouse", "Vendor": "3A17", "Product": "6E39"}]})";
    DeviceIdentifiers both = LoadDeviceIdentifiers(root / "DefaultData", root / "config");
    EXPECT_EQ(Of(both, kMouse), (Ids{0x3A17, 0x6E39, kUser}));
}

// Installing copies identifiers into SupportedInterfaces: rows 4–5 take the mouse, 6–7 the mouse
// receiver, 8–9 the mouse pad, while row 2 stays zero and rows 0 and 10 keep their products.
TEST_F(DeviceIdentifiersTest, InstalledIdentifiersReachTheInterfaceAndPageTables) {
    DeviceIdentifiers ids;
    ASSERT_TRUE(ids.AddFileText(R"({"Devices": [
        {"Kind": "mouse", "Vendor": "3A17", "Product": "6E31"},
        {"Kind": "mouse-receiver", "Vendor": "3A17", "Product": "6E32"},
        {"Kind": "mouse-pad", "Vendor": "3A17", "Product": "6E41"}]})",
                                kUser, "user.json"));
    InstallDeviceIdentifiers(ids);
    const auto& table = SupportedInterfaces();
    for (std::size_t row : {4u, 5u}) EXPECT_EQ(table[row].productId, 0x6E31) << row;
    for (std::size_t row : {6u, 7u}) EXPECT_EQ(table[row].productId, 0x6E32) << row;
    for (std::size_t row : {8u, 9u}) EXPECT_EQ(table[row].productId, 0x6E41) << row;
    EXPECT_EQ(table[2].vendorId, 0);
    EXPECT_EQ(table[0].productId, 0x6E21);
    EXPECT_EQ(table[10].productId, 0x1D07);
    // The described table itself is kept.
    EXPECT_EQ(BuiltInInterfaces()[4].vendorId, 0);
    // Row lookups and device-page lookups now match the installed mouse and mouse-pad identifiers.
    EXPECT_EQ(FindSupportedRow(0x3A17, 0x6E32, 1, 4, 0xFF1C, 0x92), 6u);
    EXPECT_EQ(FindDeviceOptionRow(0x3A17, 0x6E31, kMouse, 0), kMousePageRow);
    EXPECT_EQ(FindDeviceOptionRow(0x3A17, 0x6E41, kMousePad, 0), kMousePadPageRow);

    // Installing an empty set puts the zeros back, so the mouse page lookup finds nothing again.
    InstallDeviceIdentifiers(DeviceIdentifiers());
    EXPECT_EQ(SupportedInterfaces()[4].vendorId, 0);
    EXPECT_EQ(FindDeviceOptionRow(0x3A17, 0x6E31, kMouse, 0), std::nullopt);
}

// Constructing EmulatorIdentifiers installs a user-sourced file naming the four kinds left at
// zero; no refusal of any kind may be traced.
TEST_F(DeviceIdentifiersTest, TheEmulatorsDeviceFileNamesItsFourDevices) {
    testing::EmulatorIdentifiers emulator;
    EXPECT_EQ(Of(InstalledDeviceIdentifiers(), kMouse), (Ids{0x3A17, 0x6E31, kUser}));
    EXPECT_EQ(Of(InstalledDeviceIdentifiers(), kMouseReceiver), (Ids{0x3A17, 0x6E32, kUser}));
    EXPECT_EQ(Of(InstalledDeviceIdentifiers(), kKeyboardReceiver), (Ids{0x3A17, 0x6E22, kUser}));
    EXPECT_EQ(Of(InstalledDeviceIdentifiers(), kMousePad), (Ids{0x3A17, 0x6E41, kUser}));
    EXPECT_FALSE(TracedRefusal(""));
}

}  // namespace
}  // namespace halvorn
