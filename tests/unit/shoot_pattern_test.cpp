// A gun's recoil pattern document and the gun files: one bullet read and
// written, the bounds of a move and a delay, a short pattern filled, the
// check of an imported file, and the files restored, imported and exported.

#include "panels/recoil/shoot_pattern.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "panels/recoil/shoot_files.h"
#include "platform/fs/json_file.h"
#include "tests/support/profile_test_files.h"
#include "tests/support/source_tree.h"

namespace halvorn::recoil {
namespace {

namespace fs = std::filesystem;

// Builds one event with exactly these four members, so a whole event can be compared at once.
Json::Value Event(const char* action, int button, int delay, int type) {
    Json::Value e(Json::objectValue);
    e["Action"] = action;
    e["Button"] = button;
    e["Delay"] = delay;
    e["Type"] = type;
    return e;
}

// Files are compared by their whole text as ReadJsonFile returns it.
std::string Text(const fs::path& path) { return ReadJsonFile(path); }

// Parent folders are created first; binary mode writes the text byte for byte.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Each bullet takes six events, so bullet 4 spans events 24 to 29. Its first pair is a down/up
// with button 1 and delay 10. Then comes a type 4 event holding x=3 with delay 5, and a type 5
// event holding y=7 with the bullet's delay of 90. The bullet ends with a zero down/up pair.
// Untouched bullet 3 reads back as a default Bullet.
TEST(ShootPattern, ABulletLeftThreeDownSevenAfterNinetyWritesItsSixEvents) {
    Json::Value doc;
    CompletePattern(doc);
    WriteBullet(doc, 4, {.left = true, .x = 3, .up = false, .y = 7, .delay = 90});
    const Json::Value& events = doc["Events"];
    const Json::Value expected[] = {
        Event("down", 1, 10, 1), Event("up", 1, 0, 1),   Event("down", 3, 5, 4),
        Event("up", 7, 90, 5),   Event("down", 0, 0, 4), Event("up", 0, 0, 5),
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(events[24 + i], expected[i]) << i;
    EXPECT_EQ(ReadBullet(doc, 4), (Bullet{.left = true, .x = 3, .up = false, .y = 7, .delay = 90}));
    EXPECT_EQ(ReadBullet(doc, 3), Bullet{});
}

// Event 14 is the third event of bullet 2. Its extra Note survives a rewrite of bullet 2, so
// WriteBullet sets the members it owns rather than replacing events. Top-level members are kept as
// well.
TEST(ShootPattern, WritingABulletKeepsOtherMembersAndBullets) {
    Json::Value doc;
    CompletePattern(doc);
    doc["Name"] = "mine";
    doc["Events"][14]["Note"] = "kept";
    WriteBullet(doc, 1, {.left = false, .x = 9, .up = true, .y = 2, .delay = 40});
    WriteBullet(doc, 2, {.left = true, .x = 1, .up = true, .y = 1, .delay = 1});
    EXPECT_EQ(doc["Name"], "mine");
    EXPECT_EQ(doc["Events"][14]["Note"], "kept");
    EXPECT_EQ(ReadBullet(doc, 1), (Bullet{.left = false, .x = 9, .up = true, .y = 2, .delay = 40}));
}

// Values are clamped on write: x and y to 0 to 255 and the delay to 0 to 65535. For example, 256,
// 1000 and 65536 come back as 255, 255 and 65535, and negatives come back as 0. Writing bullet 29
// into an empty document works too.
TEST(ShootPattern, MovesAndDelayAreBoundedToWhatTheMouseHolds) {
    struct Case {
        Bullet in;
        Bullet stored;
    };
    const Case cases[] = {
        {{.x = 255, .y = 0, .delay = 65535}, {.x = 255, .y = 0, .delay = 65535}},
        {{.x = 256, .y = 1000, .delay = 65536}, {.x = 255, .y = 255, .delay = 65535}},
        {{.x = -1, .y = -300, .delay = -5}, {.x = 0, .y = 0, .delay = 0}},
    };
    for (const Case& c : cases) {
        Json::Value doc;
        WriteBullet(doc, 29, c.in);
        EXPECT_EQ(ReadBullet(doc, 29), c.stored) << c.in.x << " " << c.in.y << " " << c.in.delay;
    }
    EXPECT_EQ(kMaxMove, 255);
    EXPECT_EQ(kMaxDelay, 65535);
}

// Writing bullet 0 alone gives six events. CompletePattern pads to 30 bullets, 180 events, and
// leaves bullet 0 as written. It returns true only when it added something, so the second call
// returns false.
TEST(ShootPattern, AShortPatternIsFilledWithZeroMovesAfterItsOwnEvents) {
    Json::Value doc;
    WriteBullet(doc, 0, {.left = true, .x = 5, .up = true, .y = 6, .delay = 70});
    ASSERT_EQ(doc["Events"].size(), 6u);
    EXPECT_TRUE(CompletePattern(doc));
    ASSERT_EQ(doc["Events"].size(), 180u);
    EXPECT_EQ(ReadBullet(doc, 0), (Bullet{.left = true, .x = 5, .up = true, .y = 6, .delay = 70}));
    for (int b = 1; b < 30; ++b) EXPECT_EQ(ReadBullet(doc, b), Bullet{}) << b;
    EXPECT_EQ(doc["Events"][179], Event("up", 0, 0, 5));
    EXPECT_EQ(doc["Events"][6], Event("down", 1, 10, 1));
    EXPECT_FALSE(CompletePattern(doc));
    // Writing a later bullet of a short pattern fills the ones before it.
    Json::Value shortDoc;
    // Bullet 2 needs 18 events, so bullets 0 and 1 are filled ahead of it with the same zero
    // pattern.
    WriteBullet(shortDoc, 2, {.x = 1});
    EXPECT_EQ(shortDoc["Events"].size(), 18u);
    EXPECT_EQ(shortDoc["Events"][6], Event("down", 1, 10, 1));
}

TEST(ShootPattern, AnImportedFileIsCheckedBeforeItIsTaken) {
    Json::Value good;
    CompletePattern(good);
    const std::string whole = StyledJsonText(good);
    // Copies the whole pattern and changes a single member of a single event, so each case differs
    // from a valid file in one place only.
    auto with = [&](int index, const char* member, const Json::Value& value) {
        Json::Value doc = good;
        doc["Events"][index][member] = value;
        return StyledJsonText(doc);
    };
    Json::Value tooMany = good;
    // One event beyond 180 already counts as more than 30 bullets.
    tooMany["Events"].append(DefaultEvent(180));
    struct Case {
        std::string name;
        std::string text;
        PatternProblem problem;
    };
    const Case cases[] = {
        {"a whole pattern", whole, PatternProblem::kNone},
        {"a short pattern",
         R"({"Events": [{"Action": "down", "Type": 1, "Button": 1, "Delay": 10}]})",
         PatternProblem::kNone},
        {"no events yet", R"({"Events": []})", PatternProblem::kNone},
        {"not JSON", "ShootData", PatternProblem::kNotJson},
        {"an array", "[1, 2]", PatternProblem::kNotJson},
        {"no Events", R"({"Macro": []})", PatternProblem::kNotJson},
        {"more than 30 bullets", StyledJsonText(tooMany), PatternProblem::kTooManyEvents},
        {"a keyboard macro event", with(2, "Type", 10), PatternProblem::kBadEvent},
        {"an unknown action", with(3, "Action", "press"), PatternProblem::kBadEvent},
        {"a move past a byte", with(2, "Button", 256), PatternProblem::kBadEvent},
        {"a negative move", with(3, "Button", -1), PatternProblem::kBadEvent},
        {"a delay past 16 bits", with(3, "Delay", 70000), PatternProblem::kBadEvent},
        {"a delay as text", with(3, "Delay", "90"), PatternProblem::kBadEvent},
        {"an event without its action", with(0, "Action", Json::Value()),
         PatternProblem::kBadEvent},
        {"too large", whole + std::string(kMaxFileBytes, ' '), PatternProblem::kTooLarge},
    };
    // A partial or empty Events array passes the check. The file must be a JSON object with
    // Events; each event must have a known action, a type allowed in a pattern, a move within a
    // byte and a numeric delay within 16 bits. Text longer than kMaxFileBytes is refused as too
    // large.
    for (const Case& c : cases) EXPECT_EQ(CheckPatternText(c.text), c.problem) << c.name;
}

class ShootFilesTest : public ::testing::Test {
protected:
    // The defaults folder gets one file per gun whose Gun member differs, so a restored file can
    // be told apart from its neighbours. The data folder starts empty.
    void SetUp() override {
        fs::create_directories(data());
        for (int gun = 0; gun < kGunCount; ++gun) {
            Put(defaults() / ShootPatternFiles::FileName(gun),
                "{\"Events\": [], \"Gun\": " + std::to_string(gun) + "}\n");
        }
    }
    fs::path data() const { return tmp.Path() / "mouse"; }
    fs::path defaults() const { return tmp.Path() / "DefaultData"; }

    test::TempDir tmp;
    // Declared after tmp, so the temporary folder already exists when data() and defaults() are
    // called here.
    ShootPatternFiles files{data(), defaults()};
};

// A valid gun file is left as is. An unreadable one is replaced by its default, and its damaged
// text is kept beside it at BrokenCopyPath. A missing one is copied from its default.
TEST_F(ShootFilesTest, MissingAndUnreadableGunsTakeTheDefaultsAndTheDamagedTextIsKept) {
    Put(files.GunPath(0), "{\"Events\": [], \"Mine\": 1}\n");
    Put(files.GunPath(1), "{ damaged");
    files.EnsureFiles();
    EXPECT_EQ(Text(files.GunPath(0)), "{\"Events\": [], \"Mine\": 1}\n");
    EXPECT_EQ(Text(files.GunPath(1)), Text(files.DefaultPath(1)));
    EXPECT_EQ(Text(BrokenCopyPath(files.GunPath(1))), "{ damaged");
    EXPECT_EQ(Text(files.GunPath(3)), Text(files.DefaultPath(3)));
}

TEST_F(ShootFilesTest, ResetRestoresOneGunOnly) {
    for (int gun = 0; gun < kGunCount; ++gun)
        Put(files.GunPath(gun), "{\"Events\": [], \"Own\": 1}");
    // Only gun 2 is restored. When the default file is gone, Reset fails and the gun's own file
    // stays untouched.
    ASSERT_TRUE(files.Reset(2));
    EXPECT_EQ(Text(files.GunPath(2)), Text(files.DefaultPath(2)));
    for (int gun : {0, 1, 3}) EXPECT_EQ(Text(files.GunPath(gun)), "{\"Events\": [], \"Own\": 1}");
    fs::remove(files.DefaultPath(1));
    EXPECT_FALSE(files.Reset(1));
    EXPECT_EQ(Text(files.GunPath(1)), "{\"Events\": [], \"Own\": 1}");
}

TEST_F(ShootFilesTest, ARefusedImportKeepsTheGunsFile) {
    Put(files.GunPath(1), "{\"Events\": [], \"Own\": 1}");
    const std::string before = Text(files.GunPath(1));
    const fs::path macro = tmp.Path() / "macro.shoot";
    Put(macro, R"({"Events": [{"Action": "down", "Type": 10, "Button": 4, "Delay": "30"}]})");
    const fs::path huge = tmp.Path() / "huge.shoot";
    Put(huge, "{\"Events\": []}" + std::string(kMaxFileBytes, ' '));
    // A file with a disallowed event, one over the size limit and one that does not exist are each
    // refused, and gun 1's text is not changed.
    for (const fs::path& from : {macro, huge, tmp.Path() / "missing.shoot"}) {
        EXPECT_EQ(files.Import(1, from), ShootPatternFiles::ImportResult::kRefused) << from;
        EXPECT_EQ(Text(files.GunPath(1)), before) << from;
    }
}

TEST_F(ShootFilesTest, AShortImportIsFilledAndAWholeOneKeepsItsText) {
    const fs::path shortFile = tmp.Path() / "short.shoot";
    Put(shortFile, R"({"Events": [{"Action": "down", "Type": 1, "Button": 1, "Delay": 10},
        {"Action": "up", "Type": 1, "Button": 1, "Delay": 0},
        {"Action": "down", "Type": 4, "Button": 12, "Delay": 5}], "Label": "AK"})");
    // Three events are padded to 180 on import. The extra Label member survives, and x=12 reads
    // back as bullet 0's move.
    ASSERT_EQ(files.Import(0, shortFile), ShootPatternFiles::ImportResult::kDone);
    const Json::Value stored = files.Read(0);
    EXPECT_EQ(stored["Events"].size(), 180u);
    EXPECT_EQ(stored["Label"], "AK");
    EXPECT_EQ(ReadBullet(stored, 0).x, 12);
    EXPECT_TRUE(ReadBullet(stored, 0).left);
    EXPECT_EQ(ReadBullet(stored, 29), Bullet{});

    // Exported from gun 0 and imported under gun 3: the same bytes.
    const fs::path exported = tmp.Path() / "out" / "gun1.shoot";
    fs::create_directories(exported.parent_path());
    // Exporting gun 0 and importing the result under gun 3 yields identical text. Export fails for
    // gun 2 because this test never wrote a file for it.
    ASSERT_TRUE(files.Export(0, exported));
    ASSERT_EQ(files.Import(3, exported), ShootPatternFiles::ImportResult::kDone);
    EXPECT_EQ(Text(files.GunPath(3)), Text(files.GunPath(0)));
    EXPECT_FALSE(files.Export(2, tmp.Path() / "none.shoot"));  // gun 2 has no file
}

TEST(ShootFilesDefaults, TheShippedPatternsPassTheImportCheck) {
    // The defaults path is left empty because only GunPath is used, pointed at the shipped data
    // folder.
    const ShootPatternFiles shipped(testing::ShippedDefaultData(), {});
    for (int gun = 0; gun < kGunCount; ++gun) {
        EXPECT_EQ(CheckPatternText(Text(shipped.GunPath(gun))), PatternProblem::kNone) << gun;
    }
}

}  // namespace
}  // namespace halvorn::recoil
