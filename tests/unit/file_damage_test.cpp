// A damaged stored file is kept aside and reported once, whoever reads it and
// however often; and it is never replaced when no copy can be kept.

#include "profile/file_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/fs/json_file.h"
#include "profile/macro_store.h"
#include "profile/profile_file.h"
#include "profile/profile_list.h"
#include "tests/support/profile_test_files.h"

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

struct DamageCase {
    const char* label;
    DamagedFile kind;
    const char* file;
    // One reader as the program makes them: each a new object, as at a new start.
    std::function<void(const fs::path& folder, const fs::path& defaults)> read;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.label; }

const DamageCase kCases[] = {
    {"profile list", DamagedFile::kProfileList, "ProfileList.ini",
     [](const fs::path& folder, const fs::path& defaults) {
         ProfileList list(folder, defaults, 1);
         list.Init();
         list.Names();
         list.Select(0);
     }},
    {"macro index", DamagedFile::kMacroIndex, "macro.config",
     [](const fs::path& folder, const fs::path&) {
         MacroStore store(folder);
         store.Names();
         store.Count();
     }},
    {"profile", DamagedFile::kProfile, "2024_01_01_00_00_00_000.Json",
     [](const fs::path& folder, const fs::path& defaults) {
         LoadProfileElement(folder / "2024_01_01_00_00_00_000.Json", defaults, 0);
     }},
};

class FileDamageTest : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        TakeFileDamage();  // nothing of an earlier test of this process
        fs::create_directories(Folder());
        Json::Value defaults;
        defaults["Device"][0]["LightInfo"]["SelectItem"] = 1;
        ASSERT_TRUE(WriteJsonFile(Defaults(), defaults));
        // A profile and a macro for the lists to find again.
        WriteText(Folder() / "2024_01_01_00_00_00_000.Json",
                  R"({"profilename": "Game", "Device": [{}]})");
        WriteText(Folder() / "2024_01_01_00_00_00_000.mac", R"({"MacroName": "Jump"})");
    }

    fs::path Folder() const { return dir_ / "keyboard"; }
    fs::path Defaults() const { return dir_ / "keyboard.Json"; }
    fs::path File() const { return Folder() / GetParam().file; }
    void Read() const { GetParam().read(Folder(), Defaults()); }

    test::TempDir dir_;
};

TEST_P(FileDamageTest, IsReportedOnceWithWhereItsTextIsKept) {
    WriteText(File(), "{ damaged");
    Read();
    Read();
    Read();
    const FileDamage expected{GetParam().kind, File(), BrokenCopyPath(File())};
    EXPECT_EQ(TakeFileDamage(), std::vector<FileDamage>{expected});
    EXPECT_EQ(ReadText(expected.copy), "{ damaged");

    // Read again during the run and at the next start: nothing new.
    Read();
    EXPECT_TRUE(TakeFileDamage().empty());

    // The same text once more (a repair that never reached the disk) is no
    // new damage; other text is.
    WriteText(File(), "{ damaged");
    Read();
    EXPECT_TRUE(TakeFileDamage().empty());
    WriteText(File(), "[ damaged again");
    Read();
    EXPECT_EQ(TakeFileDamage(), std::vector<FileDamage>{expected});
    EXPECT_EQ(ReadText(expected.copy), "[ damaged again");
}

TEST_P(FileDamageTest, IsNotReplacedWhenNoCopyCanBeKept) {
    WriteText(File(), "{ damaged");
    fs::create_directories(BrokenCopyPath(File()) / "in the way");
    Read();
    Read();
    EXPECT_EQ(ReadText(File()), "{ damaged");
    EXPECT_TRUE(TakeFileDamage().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, FileDamageTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.label;
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    return name;
});

}  // namespace
}  // namespace halvorn
