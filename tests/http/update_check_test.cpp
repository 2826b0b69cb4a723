// The update check against a local HTTPS update server.

#include "update/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "device/supported_interfaces.h"
#include "tests/http/http_support.h"
#include "update/app_version.h"
#include "update/last_check_date.h"

namespace halvorn::update {
namespace {

using testing::LocalUpdateServer;

constexpr const char* kKeyboardKey = "HALVN_1_HVKB2024_KB_1";
constexpr const char* kApplicationKey = "HALVN_0_APP_KB_1";

// Builds a configuration for one base address. caFile is the test authority's ca.pem, so only a
// server started with the "server" certificate passes verification; the model and project names
// fix the display names the tests expect, such as "KB".
UpdateServerConfig Config(const std::string& base) {
    UpdateServerConfig config;
    config.baseAddress = base;
    config.vendor = "HALVN";
    config.project = "HVKB2024";
    config.appProject = "APP";
    config.mouseModel = "MS";
    config.keyboardModel = "KB";
    config.secondKeyboardModel = "K01";
    config.caFile = testing::TestCertificates() / "ca.pem";
    return config;
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::BypassProxiesForLoopback();
        char name[] = "/tmp/halvorn-check-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Asks about every row in order, as the settings window's worker does.
    std::vector<CheckResult> RunCheck(const UpdateServerConfig& config, std::vector<UpdateRow> rows,
                                      CheckStatus* status) {
        // Check(i) asks the server about row i, so rows are asked about one after another in row
        // order. The tests rely on this when they index Requests(): the keyboard row is asked
        // first, then the application row.
        UpdateCheck check({config, std::move(rows), folder_ / "data", folder_ / "cache"});
        std::vector<CheckResult> results;
        for (std::size_t i = 0; i < check.Rows().size(); ++i) results.push_back(check.Check(i));
        // OverallStatus folds every row's result into the window's single status; for example, one
        // row found newer gives kUpdatesAvailable.
        if (status != nullptr) *status = OverallStatus(results);
        return results;
    }

    // Fills the keyboard row from one connected keyboard with the given firmware. The last
    // argument is the application's version number, the place where another test passes
    // DottedVersionNumber("1.2.3").
    static UpdateRow KeyboardRow(const UpdateServerConfig& config, uint16_t firmware) {
        UpdateTable table = MakeUpdateTable(config);
        const ConnectedDevice keyboard{device_kind::kKeyboard, firmware};
        RefreshCurrentVersions(table, std::span(&keyboard, 1), 123);
        return table[kKeyboardUpdateRow];
    }

    static UpdateRow ApplicationRow(const UpdateServerConfig& config, const std::string& text) {
        // Sets the installed application version directly on the row ("1.2.3" gives versionText
        // "V1.2.3") instead of going through RefreshCurrentVersions.
        UpdateRow row = MakeUpdateTable(config)[kApplicationUpdateRow];
        row.versionText = "V" + text;
        row.currentVersion = DottedVersionNumber(text);
        return row;
    }

    std::filesystem::path folder_;
};

// Firmware is compared as a hexadecimal number: 0x106 is newer than 0x0105.
TEST_F(UpdateCheckTest, FirmwareOfferedIsComparedAsHexadecimal) {
    struct Case {
        const char* offered;
        int status;
        CheckStatus overall;
    };
    // Each offer is read as hexadecimal against the installed 0x0105. "106" is 0x106, which is
    // greater, so the row is newer. "105" is equal. "00ff" is 0xff, which is less, so leading
    // zeros or fewer digits never make an offer look newer.
    for (const Case& c : {Case{"106", kItemNewer, CheckStatus::kUpdatesAvailable},
                          Case{"105", kItemUpToDate, CheckStatus::kUpToDate},
                          Case{"00ff", kItemUpToDate, CheckStatus::kUpToDate}}) {
        SCOPED_TRACE(c.offered);
        // A fresh server for each case, offering the single version under the keyboard key as
        // "key=version".
        LocalUpdateServer server("server", {std::string(kKeyboardKey) + "=" + c.offered});
        HALVORN_REQUIRE_UPDATE_SERVER(server);
        const UpdateServerConfig config = Config(server.BaseAddress());
        CheckStatus overall{};
        const auto results = RunCheck(config, {KeyboardRow(config, 0x0105)}, &overall);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, c.status);
        // The installed firmware is shown as V followed by four hex digits, zero padded: 0x0105
        // becomes "V0105".
        EXPECT_EQ(results[0].currentVersionText, "V0105");
        EXPECT_EQ(results[0].serverVersionText, std::string("V") + c.offered);
        EXPECT_EQ(results[0].displayName, "KB");
        // The expected package address carries no port, so it does not come from BaseAddress.
        EXPECT_EQ(results[0].path,
                  std::string("https://127.0.0.1/packages/KB_fw_") + c.offered + ".bin");
        EXPECT_EQ(overall, c.overall);
    }
}

// The body is the form text with one NUL, and the Content-Length counts it.
TEST_F(UpdateCheckTest, RequestBodiesAreExactlyTheFormTextWithItsNul) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const UpdateServerConfig config = Config(server.BaseAddress());
    // Two rows send two POSTs: first the keyboard row, then the application row.
    RunCheck(config, {KeyboardRow(config, 0x01af), ApplicationRow(config, "1.2.3")}, nullptr);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Firmware 0x01af is sent as lowercase hex without leading zeros ("1af"). The '\0' is appended
    // as a char, so it becomes part of the expected string and of its size.
    const std::string keyboard = std::string("app_key=") + kKeyboardKey + "&version=1af" + '\0';
    // Application version 1.2.3 is sent with its dots dropped, as "123".
    const std::string application =
        std::string("app_key=") + kApplicationKey + "&version=123" + '\0';
    EXPECT_EQ(requests[0].body, keyboard);
    // Header looks up the name in any case. The expected length includes the NUL, so a body sent
    // without it would fail here.
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(keyboard.size()));
    EXPECT_EQ(requests[1].body, application);
    EXPECT_EQ(requests[1].Header("Content-Length"), std::to_string(application.size()));
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/api/updates");
    }
}

TEST_F(UpdateCheckTest, WithoutDevicesOnlyTheApplicationIsAsked) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const UpdateServerConfig config = Config(server.BaseAddress());
    // With an empty device list, only the application row is present after RefreshCurrentVersions;
    // it is shown as "AP".
    UpdateTable table = MakeUpdateTable(config);
    RefreshCurrentVersions(table, {}, DottedVersionNumber("1.2.3"));
    const std::vector<UpdateRow> rows = PresentRows(table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].displayName, "AP");

    CheckStatus overall{};
    const auto results = RunCheck(config, rows, &overall);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body,
              std::string("app_key=") + kApplicationKey + "&version=123" + '\0');
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, RowOutcome::kCurrent);
    EXPECT_EQ(overall, CheckStatus::kUpToDate);
}

// A failed or useless answer is never "up to date": the window says there
// is no update information, and the row shows no server version.
TEST_F(UpdateCheckTest, NoUsableAnswerEndsAsNoUpdateInformation) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    // This server's certificate is self-signed and not issued by ca.pem, so verifying it against
    // caFile fails.
    LocalUpdateServer selfSigned("selfsigned");
    ASSERT_TRUE(selfSigned.Running());
    const int closed = testing::ClosedPort();
    struct Case {
        std::string base;
        RowOutcome outcome;
    };
    // Connection and certificate failures give kUnreachable. An answer that arrives but comes from
    // one of the faulty servers picked by prefix gives kBadReply.
    const std::vector<Case> cases = {
        {"https://127.0.0.1:" + std::to_string(closed) + "/", RowOutcome::kUnreachable},
        {selfSigned.BaseAddress(), RowOutcome::kUnreachable},
        {server.BaseAddress("/status500"), RowOutcome::kBadReply},
        {server.BaseAddress("/notjson"), RowOutcome::kBadReply},
        {server.BaseAddress("/noname"), RowOutcome::kBadReply},
        {server.BaseAddress("/huge"), RowOutcome::kBadReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const UpdateServerConfig config = Config(c.base);
        CheckStatus overall{};
        const auto results = RunCheck(config, {KeyboardRow(config, 0x0105)}, &overall);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, c.outcome);
        // The status stays kItemUpToDate in every case, so the overall kNoInformation must be
        // derived from the outcome, not from the status.
        EXPECT_EQ(results[0].status, kItemUpToDate);
        EXPECT_EQ(results[0].serverVersionText, "");
        EXPECT_EQ(overall, CheckStatus::kNoInformation);
    }
}

TEST_F(UpdateCheckTest, LastCheckDateChangesOnlyAfterTheServerAnswered) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const std::filesystem::path data = folder_ / "data";
    // A known earlier date is written first, so any rewrite by the check shows up.
    ASSERT_TRUE(WriteLastCheckDate(data, "2024-5-7"));
    for (const char* prefix : {"/status500", "/notjson"}) {
        // Faulty answers and an unreachable server both leave the stored date untouched.
        RunCheck(Config(server.BaseAddress(prefix)), {KeyboardRow(Config(""), 0x0105)}, nullptr);
        EXPECT_EQ(ReadOrCreateLastCheckDate(data, "never"), "2024-5-7") << prefix;
    }
    const std::string closed = "https://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/";
    RunCheck(Config(closed), {KeyboardRow(Config(""), 0x0105)}, nullptr);
    EXPECT_EQ(ReadOrCreateLastCheckDate(data, "never"), "2024-5-7");

    // Only an answered check rewrites the date, to today's DateText.
    RunCheck(Config(server.BaseAddress()), {KeyboardRow(Config(""), 0x0105)}, nullptr);
    EXPECT_EQ(ReadOrCreateLastCheckDate(data, "never"), DateText(std::chrono::system_clock::now()));
}

// The package's name becomes a file in UpdateData, never a path elsewhere.
TEST_F(UpdateCheckTest, PackageNameStaysInsideTheUpdateFolder) {
    // "0106" is newer than the installed 0x0105, so the answer names a package.
    LocalUpdateServer server("server", {std::string(kKeyboardKey) + "=0106"});
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const auto good =
        RunCheck(Config(server.BaseAddress()), {KeyboardRow(Config(""), 0x0105)}, nullptr);
    ASSERT_EQ(good.size(), 1u);
    // The local file is named after the package name from the answer and placed in
    // cache/UpdateData.
    EXPECT_EQ(good[0].localFile, folder_ / "cache" / "UpdateData" / "KB_fw.exe");

    const auto bad = RunCheck(Config(server.BaseAddress("/badname")),
                              {KeyboardRow(Config(""), 0x0105)}, nullptr);
    ASSERT_EQ(bad.size(), 1u);
    // The hostile name is kept as given, but no local file is set, so nothing outside UpdateData
    // is ever chosen.
    EXPECT_EQ(bad[0].name, "../../outside");
    EXPECT_TRUE(bad[0].localFile.empty());
}

// The application's version is compared part by part: dropping the dots
// would make 1.10.0 (1100) newer than 2.0.0 (200).
TEST_F(UpdateCheckTest, ApplicationVersionsAreComparedPartByPart) {
    struct Case {
        const char* installed;
        const char* offeredName;
        const char* offeredNumber;
        int status;
    };
    // An offer is "number:name". The number is the version with its dots dropped, and the name is
    // the text shown. Installed 1.10.0 against 2.0.0 is newer because 2 > 1, even though 1100 >
    // 200.
    for (const Case& c :
         {Case{"1.10.0", "2.0.0", "200", kItemNewer}, Case{"1.10.0", "1.9.0", "190", kItemUpToDate},
          Case{"1.9.0", "1.10.0", "1100", kItemNewer},
          Case{"1.2.3", "1.2.3", "123", kItemUpToDate}}) {
        SCOPED_TRACE(std::string(c.installed) + " against " + c.offeredName);
        LocalUpdateServer server(
            "server", {std::string(kApplicationKey) + "=" + c.offeredNumber + ":" + c.offeredName});
        HALVORN_REQUIRE_UPDATE_SERVER(server);
        const UpdateServerConfig config = Config(server.BaseAddress());
        const auto results = RunCheck(config, {ApplicationRow(config, c.installed)}, nullptr);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].status, c.status);
        EXPECT_EQ(results[0].currentVersionText, std::string("V") + c.installed);
        EXPECT_EQ(results[0].serverVersionText, c.offeredName);
    }
}

// Stopping the worker while the server hangs ends the request at once, so
// that closing the window joins the worker soon.
TEST_F(UpdateCheckTest, StoppingDuringAHangingRequestEndsIt) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const UpdateServerConfig config = Config(server.BaseAddress("/slow"));
    // No cache folder is given: this test checks only stopping and the last-check file.
    UpdateCheck check({config, {KeyboardRow(config, 0x0105)}, folder_ / "data", {}});
    CheckResult result;
    std::chrono::steady_clock::time_point closing;
    {
        // Leaving the block destroys the jthread, which requests stop on its token and then joins.
        // The end of the block therefore stands for closing the window.
        std::jthread worker([&](std::stop_token stop) { result = check.Check(0, stop); });
        // The request has reached the server before the window closes.
        for (int i = 0; i < 200 && server.Requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(server.Requests().size(), 1u);
        closing = std::chrono::steady_clock::now();
    }
    // The server stays silent for 30 s: only a stopped request ends sooner.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(15));
    // A stopped request counts as not answered, so no last-check file is written.
    EXPECT_FALSE(Answered(result.outcome));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data" / kLastCheckFileName));
}

}  // namespace
}  // namespace halvorn::update
