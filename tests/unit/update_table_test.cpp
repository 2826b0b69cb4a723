// The update table, versions, request bodies and settings of the update
// check, without a server.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "device/supported_interfaces.h"
#include "platform/fs/json_file.h"
#include "update/app_version.h"
#include "update/last_check_date.h"
#include "update/update_check.h"

namespace halvorn::update {
namespace {

// Codes shared by the table tests; the expected app keys are built from them, e.g. vendor, project
// and keyboard model give "HALVN_1_HVKB2024_KB_1" for the keyboard row.
UpdateServerConfig Codes() {
    UpdateServerConfig config;
    config.vendor = "HALVN";
    config.project = "HVKB2024";
    config.appProject = "APP";
    config.mouseModel = "MS";
    config.keyboardModel = "KB";
    config.secondKeyboardModel = "K01";
    return config;
}

// Makes a unique folder under /tmp with mkdtemp and removes it with all its contents when the
// object goes away; if mkdtemp fails the path stays empty.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, so the name has to be a writable array
        // rather than a string literal.
        char name[] = "/tmp/halvorn-update-XXXXXX";
        if (mkdtemp(name) != nullptr) path_ = name;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Accepts numbers separated by single dots, with an optional leading V; an empty text or part, a
// stray letter or word, and a ten-digit part all give no value.
TEST(VersionTextTest, ParsesDottedNumbers) {
    EXPECT_EQ(ParseVersionText("1.2.3"), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ParseVersionText("V1.0.0.0"), (std::vector<uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(ParseVersionText("12"), (std::vector<uint32_t>{12}));
    for (const char* bad :
         {"", "V", "1..2", "1.2.", ".1", "1.2a", "KB firmware 0106", "1.1234567890"})
        EXPECT_FALSE(ParseVersionText(bad).has_value()) << bad;
    // DottedVersionNumber writes the parts side by side as decimal digits: "1.2.3" gives 123 and
    // "V1.0.5" gives 105; text that does not parse, or a result that does not fit, gives 0.
    EXPECT_EQ(DottedVersionNumber("1.2.3"), 123u);
    EXPECT_EQ(DottedVersionNumber("V1.0.5"), 105u);
    EXPECT_EQ(DottedVersionNumber("not a version"), 0u);
    EXPECT_EQ(DottedVersionNumber("99999.99999"), 0u);  // does not fit
}

TEST(VersionTextTest, NewerIsDecidedPartByPart) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    for (const Case& c : {Case{"1.10.0", "2.0.0", false}, Case{"1.10.0", "1.9.0", true},
                          Case{"2.0.0", "1.10.0", true}, Case{"1.2", "1.2.0", false},
                          Case{"1.2.0.1", "1.2", true}, Case{"1.2.3", "1.2.3", false}}) {
        // Every case text parses, so the optionals are dereferenced without a check.
        EXPECT_EQ(IsNewerVersion(*ParseVersionText(c.candidate), *ParseVersionText(c.current)),
                  c.newer)
            << c.candidate << " against " << c.current;
    }
}

TEST(UpdateTableTest, RowsCarryTheConfiguredCodes) {
    UpdateTable table = MakeUpdateTable(Codes());
    const ConnectedDevice devices[] = {{device_kind::kMouse, 0x0201},
                                       {device_kind::kKeyboard, 0x0105},
                                       {device_kind::kKeyboardReceiver, 0x0300}};
    // The application row's version is the 123 passed here, not anything read from a device.
    RefreshCurrentVersions(table, devices, 123);
    EXPECT_EQ(BuildAppKey(table[kMouseUpdateRow]), "HALVN_1_HVKB2024_MS_1");
    EXPECT_EQ(BuildAppKey(table[kKeyboardUpdateRow]), "HALVN_1_HVKB2024_KB_1");
    // The second keyboard row has its own key layout, with an extra "1" field before its model
    // code.
    EXPECT_EQ(BuildAppKey(table[kSecondKeyboardUpdateRow]), "HALVN_2_HVKB2024_1_K01_1");
    EXPECT_EQ(BuildAppKey(table[kApplicationUpdateRow]), "HALVN_0_APP_KB_1");
    EXPECT_EQ(table[kApplicationUpdateRow].displayName, "AP");
    EXPECT_EQ(table[kApplicationUpdateRow].versionText, InstalledAppVersionLabel());

    // Firmware 0x0105 is written as its hex digits, 105, while the application's 123 is written as
    // it is. The body ends in a NUL byte that counts in its length: the 41 visible characters of
    // the keyboard body plus the NUL make 42.
    EXPECT_EQ(RequestBody(table[kKeyboardUpdateRow]),
              std::string("app_key=HALVN_1_HVKB2024_KB_1&version=105\0", 42));
    EXPECT_EQ(RequestBody(table[kMouseUpdateRow]),
              std::string("app_key=HALVN_1_HVKB2024_MS_1&version=201\0", 42));
    EXPECT_EQ(RequestBody(table[kApplicationUpdateRow]),
              std::string("app_key=HALVN_0_APP_KB_1&version=123\0", 37));
}

// A row takes the firmware of a device of its own kind, wherever that device
// stands among the connected ones; a pad's firmware lands in no row.
TEST(UpdateTableTest, DeviceRowsTakeTheFirmwareOfTheirKind) {
    UpdateTable table = MakeUpdateTable(Codes());
    const ConnectedDevice devices[] = {{device_kind::kMousePad, 0x0777},
                                       {device_kind::kHeadset, 0x0888},
                                       {device_kind::kKeyboard, 0x0105}};
    // The pad and headset come first in the list; the keyboard row still finds its device in third
    // place.
    RefreshCurrentVersions(table, devices, 123);
    // Rows with no device of their kind keep version 0, and such a row's app key is the text
    // "NULL".
    EXPECT_EQ(table[kMouseUpdateRow].currentVersion, 0u);
    EXPECT_EQ(table[kKeyboardUpdateRow].currentVersion, 0x0105u);
    EXPECT_EQ(table[kSecondKeyboardUpdateRow].currentVersion, 0u);
    EXPECT_EQ(table[kApplicationUpdateRow].currentVersion, 123u);
    EXPECT_EQ(BuildAppKey(table[kMouseUpdateRow]), "NULL");

    // PresentRows drops the rows left at version 0 and keeps the rest in table order: the
    // keyboard, then the application.
    const std::vector<UpdateRow> present = PresentRows(table);
    ASSERT_EQ(present.size(), 2u);
    EXPECT_EQ(present[0].displayName, "KB");
    EXPECT_EQ(present[1].displayName, "AP");

    const ConnectedDevice receiverMouse{device_kind::kMouseReceiver, 0x0102};
    // Each refresh sets every device row anew: a mouse behind a receiver fills the mouse row, and
    // the keyboard row, absent from this list, goes back to 0.
    RefreshCurrentVersions(table, std::span(&receiverMouse, 1), 123);
    EXPECT_EQ(table[kMouseUpdateRow].currentVersion, 0x0102u);
    EXPECT_EQ(table[kKeyboardUpdateRow].currentVersion, 0u);
}

// Before any server reply a row reads up to date and not checked, its firmware as "V" with four
// hex digits, and no server version.
TEST(UpdateTableTest, FirstPassShowsTheCurrentVersions) {
    UpdateTable table = MakeUpdateTable(Codes());
    const ConnectedDevice keyboard{device_kind::kKeyboard, 0x0105};
    RefreshCurrentVersions(table, std::span(&keyboard, 1), 123);
    const CheckResult device = InitialResult(table[kKeyboardUpdateRow]);
    EXPECT_EQ(device.status, kItemUpToDate);
    EXPECT_EQ(device.outcome, RowOutcome::kNotChecked);
    EXPECT_EQ(device.currentVersionText, "V0105");
    EXPECT_EQ(device.serverVersionText, "");
    EXPECT_EQ(InitialResult(table[kApplicationUpdateRow]).currentVersionText,
              InstalledAppVersionLabel());
}

// The result is up to date only when every row answered current; any newer row means updates
// available even if another row was unreachable; otherwise a bad reply or an unreachable row gives
// no information.
TEST(CheckStatusTest, UpToDateOnlyWhenEveryRowAnswered) {
    struct Case {
        std::vector<RowOutcome> outcomes;
        CheckStatus status;
    };
    using O = RowOutcome;
    const std::vector<Case> cases = {
        {{O::kCurrent, O::kCurrent}, CheckStatus::kUpToDate},
        {{O::kCurrent, O::kNewer}, CheckStatus::kUpdatesAvailable},
        {{O::kUnreachable, O::kNewer}, CheckStatus::kUpdatesAvailable},
        {{O::kCurrent, O::kBadReply}, CheckStatus::kNoInformation},
        {{O::kUnreachable, O::kCurrent}, CheckStatus::kNoInformation},
        {{O::kUnreachable, O::kUnreachable}, CheckStatus::kNoInformation},
    };
    for (const Case& c : cases) {
        std::vector<CheckResult> results(c.outcomes.size());
        for (std::size_t i = 0; i < results.size(); ++i) results[i].outcome = c.outcomes[i];
        EXPECT_EQ(OverallStatus(results), c.status);
    }
    // An unreachable row carries a text key for the user, a current row an empty one.
    EXPECT_STREQ(OutcomeTextKey(RowOutcome::kUnreachable), kUnreachableTextKey);
    EXPECT_STREQ(OutcomeTextKey(RowOutcome::kCurrent), "");
}

// A missing settings file, and later a broken one, both give a config without a server.
TEST(UpdateConfigTest, ReadsTheServerBesideTheLanguage) {
    TempFolder folder;
    const auto settings = folder.Path() / "settings.json";
    EXPECT_FALSE(ReadUpdateServerConfig(settings).HasServer());
    std::ofstream(settings) << R"({"LANGUAGE": 1, "UpdateServer": {
        "BaseAddress": "https://updates.example.com/base", "Vendor": "HALVN",
        "Project": "HVKB2024", "AppProject": "APP", "MouseModel": "MS",
        "KeyboardModel": "KB", "SecondKeyboardModel": 7}})";
    // The second argument is the CA file used when the settings name none; a CaFile in the
    // settings wins over it.
    const UpdateServerConfig config = ReadUpdateServerConfig(settings, "/env/ca.pem");
    EXPECT_TRUE(config.HasServer());
    // The updates address is the base address followed by "/api/updates"; a trailing slash on the
    // base is not doubled.
    EXPECT_EQ(config.UpdatesUrl(), "https://updates.example.com/base/api/updates");
    EXPECT_EQ(config.vendor, "HALVN");
    EXPECT_EQ(config.keyboardModel, "KB");
    // A field of the wrong type reads as empty without making the rest of the file fail.
    EXPECT_EQ(config.secondKeyboardModel, "");  // not a string
    EXPECT_EQ(config.caFile, "/env/ca.pem");

    std::ofstream(settings) << R"({"UpdateServer": {"BaseAddress": "https://u.example/",
        "CaFile": "/file/ca.pem"}})";
    const UpdateServerConfig withCa = ReadUpdateServerConfig(settings, "/env/ca.pem");
    EXPECT_EQ(withCa.UpdatesUrl(), "https://u.example/api/updates");
    EXPECT_EQ(withCa.caFile, "/file/ca.pem");

    std::ofstream(settings) << "{ broken";
    EXPECT_FALSE(ReadUpdateServerConfig(settings).HasServer());
}

// The first call stores the date it is given and returns it; a later call returns the stored date
// and ignores the new one.
TEST(LastCheckDateTest, ReadOrCreateKeepsTheStoredDate) {
    TempFolder folder;
    const auto root = folder.Path() / "Halvorn Device";
    EXPECT_EQ(ReadOrCreateLastCheckDate(root, "2024-5-7"), "2024-5-7");
    EXPECT_EQ(ReadOrCreateLastCheckDate(root, "2025-1-1"), "2024-5-7");
    const Json::Value stored = ReadJsonValue(root / kLastCheckFileName);
    EXPECT_EQ(stored["updatelasttime"]["value"].asString(), "2024-5-7");

    // A file without the stored entry counts as no date: the new date is returned and written, and
    // other keys already in the file are kept.
    std::ofstream(root / kLastCheckFileName) << R"({"other": 3})";
    EXPECT_EQ(ReadOrCreateLastCheckDate(root, "2025-1-1"), "2025-1-1");
    EXPECT_EQ(ReadJsonValue(root / kLastCheckFileName)["other"].asInt(), 3);

    // DateText writes year, month and day without leading zeros; tm_mon counts from 0, so 4 is the
    // fifth month. Noon keeps the time far from midnight, and tm_isdst of -1 lets mktime decide
    // daylight saving.
    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 4;
    day.tm_mday = 7;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    EXPECT_EQ(DateText(std::chrono::system_clock::from_time_t(std::mktime(&day))), "2024-5-7");
}

// Without a server nothing is asked: each row keeps what it showed before.
TEST(UpdateCheckTest, NoServerConfiguredAsksNothing) {
    TempFolder folder;
    UpdateTable table = MakeUpdateTable(Codes());
    // With no devices connected only the application row is present.
    RefreshCurrentVersions(table, {}, 123);
    UpdateCheck check({Codes(), PresentRows(table), folder.Path(), folder.Path()});
    EXPECT_FALSE(check.Configured());
    ASSERT_EQ(check.Rows().size(), 1u);
    // Check on an unconfigured check returns the row unchanged, not checked, and no last-check
    // file is written.
    EXPECT_EQ(check.Check(0).outcome, RowOutcome::kNotChecked);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / kLastCheckFileName));
}

}  // namespace
}  // namespace halvorn::update
