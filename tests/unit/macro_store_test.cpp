/*
 * Tests the macro store against a fresh temporary folder per test. The fixture creates a unique
 * root directory, gives the store a subfolder of it, writes index documents whose MacroInfo list
 * holds name and Guid pairs, and builds stores over that subfolder, optionally with a fixed clock.
 * Tests check the store only through its public calls and the files it leaves behind: name and
 * identifier choice, the macro cap, deletion, save and read round trips with delay clamping,
 * rename and import rules, refusal of unsafe identifiers, and recovery of a broken or missing
 * index.
 */
#include "profile/macro_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/fs/json_file.h"
#include "platform/fs/time_stamp.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A constant clock value, so identifiers made from it can be predicted exactly.
const auto kFixedTime =
    std::chrono::system_clock::time_point(std::chrono::milliseconds(1709644029042));

class MacroStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer;
        // a null result means no directory was made, and SetUp stops there.
        std::string pattern = (fs::temp_directory_path() / "halvorn-macros-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The store works one level down, so tests can put files in root_ and check that the store
        // never touches them.
        data_ = root_ / "keyboard";
        fs::create_directories(data_);
    }
    // Removes the whole root, including files written outside the store's folder.
    void TearDown() override { fs::remove_all(root_); }

    // Tests that do not care about time pass an empty Clock; the identifier test passes a lambda
    // returning the fixed time.
    MacroStore MakeStore(MacroStore::Clock clock = {}) {
        return MacroStore(data_, MacroStore::kIndexFileName, std::move(clock));
    }
    fs::path IndexFile() const { return data_ / MacroStore::kIndexFileName; }
    // Returns the file's raw text, so tests can compare whole files byte for byte.
    std::string IndexText() const { return ReadJsonFile(IndexFile()); }
    fs::path MacFile(const std::string& id) const { return data_ / (id + ".mac"); }

    // Writes an index in the layout the store reads, keeping the given order as the macros' order.
    void WriteIndex(const std::vector<std::pair<std::string, std::string>>& entries) {
        Json::Value doc;
        doc["MacroInfo"] = Json::Value(Json::arrayValue);
        for (const auto& [name, id] : entries) {
            Json::Value entry;
            entry["MacroName"] = name;
            entry["Guid"] = id;
            doc["MacroInfo"].append(entry);
        }
        ASSERT_TRUE(WriteJsonFile(IndexFile(), doc));
    }

    fs::path root_, data_;
};

// The last delay is 65535, the highest value that survives clamping, so a save and read round trip
// gives back equal events.
const std::vector<MacroEvent> kEvents = {
    {MacroAction::kDown, kMacroKey, 0x04, 20},
    {MacroAction::kUp, kMacroKey, 0x04, 0},
    {MacroAction::kDown, kMacroMoveX, 15, 65535},
};

// Taken names compare case-insensitively: MACRO_1 takes 1 and macro_3 takes 3, so the first Add
// gets macro_2 and the second macro_4, both appended at the end.
TEST_F(MacroStoreTest, AddTakesTheSmallestFreeNameIgnoringCase) {
    WriteIndex({{"MACRO_1", "g1"}, {"macro_3", "g3"}});
    MacroStore store = MakeStore();
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    EXPECT_EQ(store.Names(), (Names{"MACRO_1", "macro_3", "macro_2", "macro_4"}));
    // No macro file until the macro is saved.
    EXPECT_FALSE(fs::exists(store.MacroPathAt(2)));
    EXPECT_EQ(store.Read(2), std::vector<MacroEvent>{});
}

TEST_F(MacroStoreTest, IdentifiersMadeWithinOneMillisecondAreDistinct) {
    // With the clock frozen, each Add must still get a new identifier, one millisecond past the
    // previous one.
    MacroStore store = MakeStore([] { return kFixedTime; });
    for (int i = 0; i < 3; ++i) ASSERT_EQ(store.Add(), MacroResult::kDone);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.IdentifierAt(i),
                  TimeStampString(kFixedTime + std::chrono::milliseconds(i)));
    }
}

// Fills the index to exactly kMaxMacros before the store is made.
TEST_F(MacroStoreTest, FiftyMacrosAtMostForAddAndImport) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < MacroStore::kMaxMacros; ++i) {
        entries.emplace_back("m" + std::to_string(i), "g" + std::to_string(i));
    }
    WriteIndex(entries);
    const fs::path file = root_ / "in.mac";
    std::ofstream(file) << R"({"Events": []})";
    MacroStore store = MakeStore();
    const std::string before = IndexText();
    EXPECT_EQ(store.Add(), MacroResult::kRefused);
    EXPECT_EQ(store.Import(file), MacroResult::kRefused);
    EXPECT_EQ(IndexText(), before);
    // The only entry left in the folder is the index file, so neither refused call wrote a macro
    // file.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_), fs::directory_iterator()), 1);
}

// Each macro is saved first, so all three .mac files exist and the deletion can be seen on disk.
TEST_F(MacroStoreTest, DeletingTheSecondOfThreeMovesTheThirdUp) {
    WriteIndex({{"one", "g1"}, {"two", "g2"}, {"three", "g3"}});
    MacroStore store = MakeStore();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(store.Save(i, kEvents), MacroResult::kDone);
    ASSERT_EQ(store.Delete(1), MacroResult::kDone);
    EXPECT_EQ(store.Names(), (Names{"one", "three"}));
    EXPECT_EQ(store.IdentifierAt(1), "g3");
    EXPECT_FALSE(fs::exists(MacFile("g2")));
    EXPECT_TRUE(fs::exists(MacFile("g1")));
    EXPECT_TRUE(fs::exists(MacFile("g3")));
    // Two entries remain after the delete, so index 2 is now past the end.
    EXPECT_EQ(store.Delete(2), MacroResult::kInvalid);
}

// The existing file has an unknown member and an old name and version; Save keeps Extra but
// rewrites MacroName, Guid and Version.
TEST_F(MacroStoreTest, SaveWritesTheMacroFileAndReadGivesTheEventsBack) {
    WriteIndex({{"jump", "g1"}});
    std::ofstream(MacFile("g1")) << R"({"Extra": 1, "MacroName": "old", "Version": 1})";
    MacroStore store = MakeStore();
    ASSERT_EQ(store.Save(0, kEvents), MacroResult::kDone);
    const Json::Value doc = ReadJsonValue(MacFile("g1"));
    EXPECT_EQ(doc["MacroName"].asString(), "jump");
    EXPECT_EQ(doc["Guid"].asString(), "g1");
    EXPECT_EQ(doc["Version"].asInt(), 64);
    EXPECT_EQ(doc["Extra"].asInt(), 1);
    EXPECT_EQ(doc["Events"][0]["Action"].asString(), "down");
    EXPECT_EQ(doc["Events"][0]["Delay"].asString(), "20");
    EXPECT_EQ(doc["Events"][1]["Action"].asString(), "up");
    EXPECT_EQ(store.Read(0), kEvents);
}

// 70000 is above the 65535 cap, and both events are clamped on read.
TEST_F(MacroStoreTest, DelaysAboveTheLimitReadAsTheLimit) {
    WriteIndex({{"m", "g1"}});
    std::ofstream(MacFile("g1")) << R"({"Events": [
        {"Action": "down", "Type": 10, "Button": 4, "Delay": "70000"},
        {"Action": "up", "Type": 10, "Button": 4, "Delay": "70000"}]})";
    const std::vector<MacroEvent> events = MakeStore().Read(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].delay, 65535);
    EXPECT_EQ(events[1].delay, 65535);
}

struct DelayCase {
    const char* json;
    int delay;
};

// Each case parses a JSON text and checks the delay read from it.
class MacroDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(MacroDelay, ReadsTheDecimalValueCapped) {
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(GetParam().json, value));
    EXPECT_EQ(MacroDelayFromJson(value), GetParam().delay) << GetParam().json;
}

// Strings read as their leading decimal digits after spaces or a plus sign (" 42ms" gives 42); no
// digits or a minus sign gives 0. Numbers are truncated (2.5 gives 2) and capped at 65535.
// Booleans, null, arrays and objects give 0.
INSTANTIATE_TEST_SUITE_P(
    Delays, MacroDelay,
    ::testing::Values(DelayCase{R"("12")", 12}, DelayCase{R"("65535")", 65535},
                      DelayCase{R"("70000")", 65535},
                      DelayCase{R"("99999999999999999999999")", 65535}, DelayCase{R"(" 42ms")", 42},
                      DelayCase{R"("+7")", 7}, DelayCase{R"("abc")", 0}, DelayCase{R"("")", 0},
                      DelayCase{R"("-5")", 0}, DelayCase{"300", 300}, DelayCase{"-1", 0},
                      DelayCase{"1e10", 65535}, DelayCase{"18446744073709551615", 65535},
                      DelayCase{"2.5", 2}, DelayCase{"true", 0}, DelayCase{"null", 0},
                      DelayCase{"[1]", 0}, DelayCase{R"({"a": 1})", 0}));

// Members of the wrong type, and a value that is not an object at all, read as a default
// MacroEvent.
TEST(MacroEventJson, MembersOfTheWrongTypeReadAsDefaults) {
    Json::Value value;
    ASSERT_TRUE(ParseJsonText(R"({"Action": 5, "Type": "10", "Button": [1], "Delay": {}})", value));
    EXPECT_EQ(MacroEventFromJson(value), MacroEvent{});
    ASSERT_TRUE(ParseJsonText(R"({"Action": "up", "Type": 1, "Button": 2, "Delay": "3"})", value));
    EXPECT_EQ(MacroEventFromJson(value), (MacroEvent{MacroAction::kUp, 1, 2, 3}));
    EXPECT_EQ(MacroEventFromJson(Json::Value("text")), MacroEvent{});
    // Delays are stored as clamped strings.
    EXPECT_EQ(MacroEventToJson({MacroAction::kDown, 9, 1, 90000})["Delay"].asString(), "65535");
    EXPECT_EQ(MacroEventToJson({MacroAction::kDown, 9, 1, -4})["Delay"].asString(), "0");
}

// The same store rereads the file on each Read, so rewriting it between calls is enough to test
// each case.
TEST_F(MacroStoreTest, ABrokenMacroFileGivesNoEvents) {
    WriteIndex({{"m", "g1"}});
    MacroStore store = MakeStore();
    // Invalid JSON, a top-level array, and Events as a number or an object all give no events.
    for (const char* text : {"not json", "[]", R"({"Events": 5})", R"({"Events": {"a": 1}})"}) {
        std::ofstream(MacFile("g1")) << text;
        EXPECT_TRUE(store.Read(0).empty()) << text;
    }
    // Elements that are not objects are passed over.
    std::ofstream(MacFile("g1")) << R"({"Events": [1, {"Type": 10, "Delay": "5"}, null]})";
    // The object without Action or Button reads as a down event with button 0.
    EXPECT_EQ(store.Read(0), (std::vector<MacroEvent>{{MacroAction::kDown, 10, 0, 5}}));
}

// Blank means empty or spaces only. Taken compares case-insensitively and includes the macro's own
// current name, so "MINE" for "mine" is refused.
TEST_F(MacroStoreTest, RenameRefusesBlankAndTakenNamesItsOwnIncluded) {
    struct Case {
        const char* name;
        MacroRenameResult result;
    };
    for (const Case& c :
         {Case{"  ", MacroRenameResult::kBlank}, Case{"", MacroRenameResult::kBlank},
          Case{"MINE", MacroRenameResult::kTaken}, Case{"Other", MacroRenameResult::kTaken},
          Case{"fresh", MacroRenameResult::kRenamed}}) {
        // Each case starts from the same index, because a successful rename rewrites it.
        WriteIndex({{"mine", "g1"}, {"other", "g2"}});
        MacroStore store = MakeStore();
        // Saving first gives a macro file to check that Rename leaves it alone.
        ASSERT_EQ(store.Save(0, kEvents), MacroResult::kDone);
        const std::string before = IndexText();
        EXPECT_EQ(store.Rename(0, c.name), c.result) << c.name;
        if (c.result != MacroRenameResult::kRenamed) {
            // A refused rename leaves the index text unchanged, byte for byte.
            EXPECT_EQ(IndexText(), before) << c.name;
            continue;
        }
        EXPECT_EQ(store.Names(), (Names{"fresh", "other"}));
        // The macro file keeps its name until the next save.
        EXPECT_EQ(ReadJsonValue(MacFile("g1"))["MacroName"].asString(), "mine");
    }
}

// The imported macro is named by the next free macro_N, not by the file's name or its stored
// MacroName. Its text is copied unchanged, leading comment line included, and its stored Guid is
// not used as the identifier.
TEST_F(MacroStoreTest, ImportIsNamedByTheNextFreeNumberAndCopiesTheText) {
    WriteIndex({{"macro_1", "g1"}});
    const fs::path file = root_ / "Fancy Name.mac";
    const std::string text =
        "// exported\n{\"MacroName\": \"stored\", \"Guid\": \"../../x\", \"Events\": [], "
        "\"Version\": 64}";
    std::ofstream(file) << text;
    MacroStore store = MakeStore();
    ASSERT_EQ(store.Import(file), MacroResult::kDone);
    EXPECT_EQ(store.Names(), (Names{"macro_1", "macro_2"}));
    EXPECT_EQ(ReadJsonFile(store.MacroPathAt(1)), text);
    EXPECT_NE(store.IdentifierAt(1), "../../x");
}

TEST_F(MacroStoreTest, ImportOfAFileThatIsNoJsonObjectChangesNothing) {
    MacroStore store = MakeStore();
    const fs::path file = root_ / "bad.mac";
    // Text that is not JSON, an array, an empty file and a bare string are all refused.
    for (const char* text : {"not json", "[1]", "", "\"s\""}) {
        std::ofstream(file) << text;
        EXPECT_EQ(store.Import(file), MacroResult::kInvalid) << text;
    }
    EXPECT_EQ(store.Import(root_ / "missing.mac"), MacroResult::kInvalid);
    EXPECT_EQ(store.Import(root_), MacroResult::kInvalid);
    std::ofstream(file) << "{}";
    // 17u << 20 is 17 MiB; the file is padded to that size with zero bytes after "{}".
    fs::resize_file(file, 17u << 20);
    EXPECT_EQ(store.Import(file), MacroResult::kInvalid);
    // The folder stays empty, so not even an index was written by the refused imports.
    EXPECT_TRUE(fs::is_empty(data_));
}

// An existing macro file is exported as its exact text. A macro that was never saved exports a new
// document with its name, Guid, an empty Events array and Version 64.
TEST_F(MacroStoreTest, ExportCopiesTheTextAndAnUnsavedMacroExportsEmpty) {
    WriteIndex({{"saved", "g1"}, {"new", "g2"}});
    const std::string text = "{ \"Events\" : [], \"MacroName\" : \"saved\" } // as written\n";
    std::ofstream(MacFile("g1")) << text;
    MacroStore store = MakeStore();
    ASSERT_EQ(store.Export(0, root_ / "a.mac"), MacroResult::kDone);
    EXPECT_EQ(ReadJsonFile(root_ / "a.mac"), text);
    ASSERT_EQ(store.Export(1, root_ / "b.mac"), MacroResult::kDone);
    const Json::Value empty = ReadJsonValue(root_ / "b.mac");
    EXPECT_EQ(empty["MacroName"].asString(), "new");
    EXPECT_EQ(empty["Guid"].asString(), "g2");
    EXPECT_TRUE(empty["Events"].isArray());
    EXPECT_EQ(empty["Version"].asInt(), 64);
    // A destination folder that does not exist gives kWriteFailed, not kInvalid.
    EXPECT_EQ(store.Export(0, root_ / "no folder" / "c.mac"), MacroResult::kWriteFailed);
}

class UnsafeIdentifier : public MacroStoreTest,
                         public ::testing::WithParamInterface<std::string> {};

// Decoy files sit where "../x" and "a/b" would lead if the identifier were joined onto a path. The
// entry is still listed by name, but it gets no identifier and no path, and every call on it is
// refused without changing the index or the decoys.
TEST_P(UnsafeIdentifier, IsListedButRefusedWithNothingChanged) {
    std::ofstream(root_ / "x.mac") << "outside";
    fs::create_directories(data_ / "a");
    std::ofstream(data_ / "a" / "b.mac") << "outside";
    WriteIndex({{"good", "g1"}, {"bad", GetParam()}});
    MacroStore store = MakeStore();
    const std::string before = IndexText();
    EXPECT_EQ(store.Names(), (Names{"good", "bad"}));
    EXPECT_EQ(store.IdentifierAt(1), "");
    EXPECT_EQ(store.MacroPathAt(1), fs::path());
    EXPECT_TRUE(store.Read(1).empty());
    EXPECT_EQ(store.Save(1, kEvents), MacroResult::kInvalid);
    EXPECT_EQ(store.Delete(1), MacroResult::kInvalid);
    EXPECT_EQ(store.Export(1, root_ / "out.mac"), MacroResult::kInvalid);
    EXPECT_EQ(store.Rename(1, "renamed"), MacroRenameResult::kInvalid);
    EXPECT_EQ(IndexText(), before);
    EXPECT_EQ(ReadJsonFile(root_ / "x.mac"), "outside");
    EXPECT_EQ(ReadJsonFile(data_ / "a" / "b.mac"), "outside");
    EXPECT_FALSE(fs::exists(root_ / "out.mac"));
    // The good entry still works.
    EXPECT_EQ(store.Save(0, kEvents), MacroResult::kDone);
}

// The cases are a parent-folder escape, a subfolder, an empty string and a 300-character
// identifier.
INSTANTIATE_TEST_SUITE_P(Identifiers, UnsafeIdentifier,
                         ::testing::Values("../x", "a/b", "", std::string(300, 'g')));

// A store given kPadIndexFileName writes its index under that name and never creates the default
// index file.
TEST_F(MacroStoreTest, TheIndexFileNameIsTheCallers) {
    MacroStore store(data_, MacroStore::kPadIndexFileName);
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    EXPECT_TRUE(fs::exists(data_ / "cavrel_macro.config"));
    EXPECT_FALSE(fs::exists(IndexFile()));
}

// The store keeps the list it read at construction. When the file is broken before an Add, the new
// index is that list plus the new entry, macro_1 being free, and the broken text is kept beside
// the index with a .broken suffix.
TEST_F(MacroStoreTest, AnIndexBrokenDuringTheRunIsRebuiltFromTheLastOneRead) {
    WriteIndex({{"one", "g1"}, {"two", "g2"}});
    MacroStore store = MakeStore();
    ASSERT_EQ(store.Count(), 2);
    std::ofstream(IndexFile()) << "[ broken";
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    EXPECT_EQ(store.Names(), (Names{"one", "two", "macro_1"}));
    fs::path aside = IndexFile();
    aside += ".broken";
    EXPECT_EQ(ReadJsonFile(aside), "[ broken");
}

// A MacroInfo that is not an array counts as broken when the store opens, leaving it with zero
// macros.
TEST_F(MacroStoreTest, AFreshIndexKeepsABrokenFileAside) {
    std::ofstream(IndexFile()) << R"({"MacroInfo": "not a list"})";
    MacroStore store = MakeStore();
    EXPECT_EQ(store.Count(), 0);
    ASSERT_EQ(store.Add(), MacroResult::kDone);
    EXPECT_EQ(store.Names(), Names{"macro_1"});
    fs::path aside = IndexFile();
    aside += ".broken";
    EXPECT_TRUE(fs::exists(aside));
}

// Each case rebuilds the folder from scratch, so no state leaks between cases.
TEST_F(MacroStoreTest, ALostIndexIsRebuiltFromTheMacroFilesInTheOrderTheyWereMade) {
    // Identifiers are creation times: their order is the macros' numbers.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"2024_03_05_14_07_09_042", R"({"MacroName": "Jump", "Events": []})"},
        {"2023_12_31_23_59_59_999", R"({"MacroName": "Reload", "Events": []})"},
        {"2024_04_01_00_00_00_000", R"({"MacroName": "jump", "Events": []})"},
        {"2024_05_01_00_00_00_000", R"({"Events": []})"},
    };
    // Sorted by identifier, Reload comes first, then Jump. The third file's "jump" clashes with
    // Jump ignoring case and becomes "jump(1)". The file without a MacroName is named by its
    // identifier.
    const Names rebuilt = {"Reload", "Jump", "jump(1)", "2024_05_01_00_00_00_000"};
    struct Case {
        const char* text;  // of the index; null: none
        bool keptAside;
    };
    for (const Case& c :
         {Case{"[ broken", true}, Case{nullptr, false}, Case{R"({"MacroInfo": 5})", true}}) {
        const std::string label = c.text ? c.text : "(no index)";
        fs::remove_all(data_);
        fs::create_directories(data_);
        for (const auto& [id, text] : files) std::ofstream(MacFile(id)) << text;
        // A .Json file and a .mac.broken file are present but not listed, so only .mac files are
        // read.
        std::ofstream(data_ / "2022_01_01_00_00_00_000.Json") << "{}";
        std::ofstream(data_ / "2022_01_01_00_00_00_000.mac.broken") << "{";
        if (c.text) std::ofstream(IndexFile()) << c.text;
        // The third macro's events, to see that numbers lead to their files.
        Json::Value third = ReadJsonValue(MacFile("2024_04_01_00_00_00_000"));
        // The third file gets one event, so Read(2) shows that numbers lead to the right files
        // after the rebuild.
        third["Events"].append(MacroEventToJson(kEvents[2]));
        ASSERT_TRUE(WriteJsonFile(MacFile("2024_04_01_00_00_00_000"), third));

        MacroStore store = MakeStore();
        EXPECT_EQ(store.Names(), rebuilt) << label;
        EXPECT_EQ(store.Read(2), std::vector<MacroEvent>{kEvents[2]}) << label;
        const Json::Value index = ReadJsonValue(IndexFile());
        ASSERT_EQ(index["MacroInfo"].size(), rebuilt.size()) << label;
        EXPECT_EQ(index["MacroInfo"][0]["Guid"].asString(), "2023_12_31_23_59_59_999") << label;
        // A second store reading the rebuilt index gets the same names.
        EXPECT_EQ(MakeStore().Names(), rebuilt) << label;
        fs::path aside = IndexFile();
        aside += ".broken";
        // A broken copy is kept only when an index file existed; with no index there is nothing to
        // keep aside.
        EXPECT_EQ(fs::exists(aside), c.keptAside) << label;
        if (c.keptAside) {
            EXPECT_EQ(ReadJsonFile(aside), c.text) << label;
        }
    }
}

// An empty folder with no index stays empty: opening the store writes no index.
TEST_F(MacroStoreTest, NoIndexAndNoMacroFilesWritesNothing) {
    MacroStore store = MakeStore();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(fs::exists(IndexFile()));
}

}  // namespace
}  // namespace halvorn
