// The halvorn-vdev executable: a server process reached over its Unix
// socket through RemoteHub, and the command-line client's verbs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/hex_text.h"
#include "platform/hid/open_backend.h"
#include "platform/hid/remote_hub.h"
#include "tools/vdev/keyboard_descriptors.h"
#include "tools/vdev/keyboard_firmware.h"
#include "tools/vdev/protocol_frame.h"

// Passed to posix_spawn so that each child runs with the test's own environment, HALVORN_VDEV
// included.
extern char** environ;

namespace halvorn::vdev {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;
using hid::HexText;
using hid::HubReply;
using hid::RemoteHub;

// Upper bounds on how long the server has to start and any process has to exit.
constexpr auto kStartBound = 10s;
constexpr auto kExitBound = 10s;
// Milliseconds to wait for one packet from the server.
constexpr int kReplyWaitMs = 2000;

// The binary: from the test's environment (set by CTest), else beside the
// build tree's tests directory.
std::string VdevBinary() {
    // A set but empty HALVORN_VDEV counts as unset.
    if (const char* path = std::getenv("HALVORN_VDEV"); path && *path) return path;
    std::error_code error;
    // If reading the link fails, self is empty and the result is the relative
    // "tools/halvorn-vdev"; SetUp then fails on its existence check.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    // For a test at build/tests/x this gives build/tools/halvorn-vdev.
    return (self.parent_path().parent_path() / "tools" / "halvorn-vdev").string();
}

// Holds one child's pid, which is -1 once the child has been reaped or when none was started; the
// destructor stops whatever is still running.
struct Process {
    pid_t pid = -1;

    // Waits up to `bound` for the exit; the exit status, or nothing.
    std::optional<int> Wait(std::chrono::milliseconds bound) {
        // Polls waitpid without blocking every 5 ms. An exit gives its code, and a death by signal
        // gives 128 plus the signal, for example 137 for SIGKILL. Wait(0ms) checks exactly once.
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (pid > 0) {
            int status = 0;
            pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // On a timeout or a waitpid error the pid is kept, so Stop can still signal the
            // process.
            if (done < 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    // Stops the process for sure: SIGTERM, then SIGKILL after the bound.
    std::optional<int> Stop() {
        // The status returned is the one from the wait after SIGTERM; a process that needed
        // SIGKILL gives nothing, so Stop() == 0 means it ended cleanly on SIGTERM.
        if (pid <= 0) return std::nullopt;
        ::kill(pid, SIGTERM);
        auto status = Wait(kExitBound);
        if (!status && pid > 0) {
            ::kill(pid, SIGKILL);
            // A second wait reaps the killed process, so no zombie is left.
            Wait(kExitBound);
        }
        return status;
    }

    ~Process() { Stop(); }
};

// Starts the binary with `args`, stdout and stderr into the given files.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    // argv[0] is the binary's full path, since posix_spawn does not search PATH. The char pointers
    // point into full, which outlives the call.
    std::vector<std::string> full = {VdevBinary()};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null, and stdout and stderr go to files truncated on each spawn, so the files
    // hold only this run's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 tells callers the spawn failed; the tests assert on it or let Wait return nothing.
    return rc == 0 ? pid : -1;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CliResult {
    // Stays -1 when the process did not exit within kExitBound.
    int status = -1;
    std::string out;
    std::string err;
};

class VdevProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills the X's in place, so each test gets its own directory and socket path.
        char pattern[] = "/tmp/halvorn-vdev-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        socket_ = dir_ + "/hub.sock";
        ASSERT_TRUE(fs::exists(VdevBinary())) << VdevBinary();
    }

    void TearDown() override {
        // The server is stopped before its directory is removed; errors from removing are ignored.
        server_.Stop();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Starts `serve` and waits until it answers.
    void StartServer(const std::vector<std::string>& extra = {}) {
        // Extra arguments such as --plug go after the socket option.
        std::vector<std::string> args = {"serve", "--socket", socket_};
        args.insert(args.end(), extra.begin(), extra.end());
        server_.pid = Spawn(args, dir_ + "/server.out", dir_ + "/server.err");
        ASSERT_GT(server_.pid, 0);
        RemoteHub hub(socket_);
        auto deadline = std::chrono::steady_clock::now() + kStartBound;
        // The server counts as started once a listing over its socket succeeds.
        while (!hub.ListInterfaces().ok) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "server did not start: " << ReadFile(dir_ + "/server.err");
            // A server that has already exited stops the wait at once and shows its stderr instead
            // of running down the start bound.
            ASSERT_FALSE(server_.Wait(0ms)) << ReadFile(dir_ + "/server.err");
            std::this_thread::sleep_for(10ms);
        }
    }

    CliResult Cli(const std::vector<std::string>& args) {
        // Each call goes to this test's socket and reuses cli.out and cli.err, so the result must
        // be read before the next call.
        std::vector<std::string> full = {"--socket", socket_};
        full.insert(full.end(), args.begin(), args.end());
        // If the CLI does not exit in time, leaving scope kills it through ~Process.
        Process cli{Spawn(full, dir_ + "/cli.out", dir_ + "/cli.err")};
        CliResult result;
        result.status = cli.Wait(kExitBound).value_or(-1);
        result.out = ReadFile(dir_ + "/cli.out");
        result.err = ReadFile(dir_ + "/cli.err");
        return result;
    }

    std::string dir_;
    std::string socket_;
    Process server_;
};

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    Json::CharReaderBuilder builder;
    std::string errors;
    // Text that does not parse records a failure showing the text and returns whatever value was
    // read.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text;
    return value;
}

std::optional<Bytes> ReadPacket(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A timeout or poll error gives nothing, which tests use to show that no packet came.
    if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    Bytes packet(256);
    // One recv of at most 256 bytes; a 0 from the peer closing the connection becomes the empty
    // vector.
    ssize_t n = ::recv(fd, packet.data(), packet.size(), 0);
    if (n < 0) return std::nullopt;
    packet.resize(static_cast<std::size_t>(n));
    return packet;  // empty: end of file
}

TEST_F(VdevProcessTest, ServesDevicesOverItsSocket) {
    StartServer({"--plug", "keyboard:kb"});
    RemoteHub hub(socket_);

    // The keyboard "kb" lists two interfaces; entry 1 is its interface 1.
    auto list = hub.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].device, "kb");
    EXPECT_EQ(list[1].interfaceNumber, 1);
    EXPECT_EQ(list[1].attributes.productId, 0x6E21);
    EXPECT_EQ(list[1].reportDescriptor,
              Bytes(kKeyboardCompositeDescriptor.begin(), kKeyboardCompositeDescriptor.end()));

    // The option keyCount sets the keyboard's key count, which shows up in the info block below;
    // the listing grows by two interfaces.
    HubReply plugged = hub.Plug("keyboard", "small", ParseJson(R"({"keyCount": 104})"));
    ASSERT_TRUE(plugged.ok) << plugged.error;
    EXPECT_EQ(plugged.body["name"].asString(), "small");
    EXPECT_EQ(hub.List().size(), 4u);
    EXPECT_FALSE(hub.Plug("trackball", "t").ok);  // no such kind
    // An unknown option is refused just as an unknown kind is.
    EXPECT_FALSE(hub.Plug("keyboard", "bad", ParseJson(R"({"keys": 1})")).ok);

    // A request through a descriptor that came over the socket.
    UniqueFd fd = hub.Connect("small", 1);
    ASSERT_TRUE(fd.Valid());
    // The frame is always 64 bytes, whatever payload length it announces.
    Bytes request = BuildFrame(0x03, 34, 0, 0);
    ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
    auto reply = ReadPacket(fd.Get(), kReplyWaitMs);
    ASSERT_TRUE(reply && reply->size() == 64u);
    EXPECT_EQ((*reply)[3], 0x03);
    // The payload starts at byte 8, so this is info byte 5, the 104 keys asked for.
    EXPECT_EQ((*reply)[8 + 5], 104);
    // A wrong interface number and an unknown device both give an invalid descriptor.
    EXPECT_FALSE(hub.Connect("small", 7).Valid());
    EXPECT_FALSE(hub.Connect("nobody", 1).Valid());

    // Faults and input reports by message.
    HubReply faults = hub.ChangeFaults("small", ParseJson(R"({"rejectReplies": 1})"));
    ASSERT_TRUE(faults.ok) << faults.error;
    EXPECT_EQ(faults.body["faults"]["rejectReplies"].asInt(), 1);
    ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
    reply = ReadPacket(fd.Get(), kReplyWaitMs);
    ASSERT_TRUE(reply && reply->size() == 64u);
    EXPECT_EQ((*reply)[7], 0xFF);
    // An unknown fault name is refused.
    EXPECT_FALSE(hub.ChangeFaults("small", ParseJson(R"({"loud": 1})")).ok);

    // Usage 0x402 goes out as report 3 with the usage in little-endian order: 0x02, 0x04.
    ASSERT_TRUE(hub.SendInput("small", 1, KeyboardFirmware::ConsumerReport(0x402)).ok);
    reply = ReadPacket(fd.Get(), kReplyWaitMs);
    EXPECT_EQ(reply, (Bytes{3, 0x02, 0x04}));

    // Unplugged: the connection ends, the list forgets it, the dump remains.
    ASSERT_TRUE(hub.Unplug("small").ok);
    // Unplugging closes the host's connection, so the read returns the empty end-of-file vector
    // rather than timing out.
    EXPECT_EQ(ReadPacket(fd.Get(), kReplyWaitMs), Bytes{});
    EXPECT_EQ(hub.List().size(), 2u);
    EXPECT_FALSE(hub.Unplug("small").ok);
    HubReply dump = hub.Dump("small");
    ASSERT_TRUE(dump.ok) << dump.error;
    EXPECT_FALSE(dump.body["dump"]["plugged"].asBool());
    // Both info requests sent above are recorded, and the first one is the exact frame.
    ASSERT_EQ(dump.body["dump"]["requests"].size(), 2u);
    EXPECT_EQ(dump.body["dump"]["requests"][0]["data"].asString(), HexText(request));
    // Hex text takes three characters per byte, so characters 15 and 16 are byte 5: 0x68, which is
    // the 104 keys.
    EXPECT_EQ(dump.body["dump"]["memory"]["info"].asString().substr(15, 2), "68");
    EXPECT_FALSE(hub.Dump("nobody").ok);

    // SIGTERM ends the server cleanly and removes its socket.
    EXPECT_EQ(server_.Stop(), 0);
    // A clean shutdown removes the socket file.
    EXPECT_FALSE(fs::exists(socket_));
    // With no server, List gives an empty list instead of failing.
    EXPECT_TRUE(hub.List().empty());
    EXPECT_FALSE(hub.ListInterfaces().ok);
}

// The device watcher lists ten times a second: the list is asked for again
// only after the server reported a change, and a device that leaves by
// itself counts as one.
TEST_F(VdevProcessTest, ListAsksAgainOnlyAfterTheServerReportsAChange) {
    StartServer({"--plug", "keyboard:kb"});
    RemoteHub hub(socket_);
    RemoteHub other(socket_);
    // Polls up to 200 times 10 ms, so about 2 s, for the listing to reach a size.
    auto listUntil = [&](std::size_t size) {
        for (int i = 0; i < 200; ++i) {
            if (hub.List().size() == size) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };

    ASSERT_EQ(hub.List().size(), 2u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hub.List().size(), 2u);
    // Six listings, one fetch: with no change reported, the listing is not fetched again.
    EXPECT_EQ(hub.ListFetches(), 1);

    // The change comes through a second hub, so hub sees it only through the server's report.
    ASSERT_TRUE(other.Plug("keyboard", "second").ok);
    EXPECT_TRUE(listUntil(4u));
    const int afterPlug = hub.ListFetches();
    EXPECT_GE(afterPlug, 2);
    // With unplugAfterRequests at 0, the request sent next makes the device leave by itself.
    ASSERT_TRUE(other.ChangeFaults("second", ParseJson(R"({"unplugAfterRequests": 0})")).ok);
    UniqueFd fd = other.Connect("second", 1);
    ASSERT_TRUE(fd.Valid());
    Bytes request = BuildFrame(0x03, 34, 0, 0);
    ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
    EXPECT_TRUE(listUntil(2u));
    // The device's own departure counts as a change and triggers a new fetch.
    EXPECT_GT(hub.ListFetches(), afterPlug);

    // A server that goes away takes the watch with it; the next list asks.
    EXPECT_EQ(server_.Stop(), 0);
    // The listing after the server stops finds nothing rather than an old cached list.
    EXPECT_TRUE(hub.List().empty());
}

TEST_F(VdevProcessTest, CommandLineVerbsPrintJsonAndFailClearly) {
    // With no server running yet, the CLI exits with 1 and says so on stderr.
    CliResult none = Cli({"list"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no halvorn-vdev server"), std::string::npos) << none.err;

    StartServer();
    // Options on the command line take the form KEY=VALUE.
    CliResult plug = Cli({"plug", "keyboard", "kb", "hasFnKey=false"});
    ASSERT_EQ(plug.status, 0) << plug.err;
    EXPECT_EQ(ParseJson(plug.out)["name"].asString(), "kb");

    CliResult list = Cli({"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    Json::Value interfaces = ParseJson(list.out);
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0]["device"].asString(), "kb");

    // The short names set silentReplies and latencyUs, and "1ms" becomes 1000 µs.
    CliResult fault = Cli({"fault", "kb", "silent=2", "latency=1ms"});
    ASSERT_EQ(fault.status, 0) << fault.err;
    EXPECT_EQ(ParseJson(fault.out)["silentReplies"].asInt(), 2);
    EXPECT_EQ(ParseJson(fault.out)["latencyUs"].asInt(), 1000);

    // The report is given as hex text for interface 1.
    EXPECT_EQ(Cli({"input", "kb", "1", "03 01 04"}).status, 0);
    CliResult dump = Cli({"dump", "kb"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(ParseJson(dump.out)["memory"]["keyTable"].asString().find("a0 01 00"),
              std::string::npos);

    struct Failing {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Each case checks its exit status (1 or 2), its message on stderr, and that stdout stays
    // empty.
    const Failing failing[] = {
        {{"dump", "nobody"}, 1, "unknown device nobody"},
        {{"unplug", "nobody"}, 1, "unknown device nobody"},
        {{"plug", "toaster"}, 1, "unknown device kind toaster"},
        {{"input", "kb", "1", "zz"}, 2, "bad report"},
        {{"fault", "kb", "silent"}, 2, "KEY=VALUE"},
        {{"frobnicate"}, 2, "unknown command"},
    };
    for (const Failing& f : failing) {
        CliResult r = Cli(f.args);
        EXPECT_EQ(r.status, f.status) << f.args[0];
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }

    ASSERT_EQ(Cli({"unplug", "kb"}).status, 0);
    // After the unplug, the listing prints an empty array.
    EXPECT_EQ(ParseJson(Cli({"list"}).out).size(), 0u);
}

TEST_F(VdevProcessTest, KeyboardActionsFromTheCommandLineReachTheHost) {
    StartServer({"--plug", "keyboard:kb"});
    // A connection to interface 1 of kb, on which the reports produced by each command arrive.
    UniqueFd fd = RemoteHub(socket_).Connect("kb", 1);
    ASSERT_TRUE(fd.Valid());

    struct Acting {
        std::vector<std::string> args;
        std::vector<Bytes> reports;  // what the host receives, in order
    };
    // Each command prints the reports it sent as a JSON array; a tap sends the press and then the
    // release, so it gives two reports.
    const Acting acting[] = {
        {{"profile", "kb", "2"}, {{3, 0x02, 0x10}}},
        {{"profile", "kb", "1", "0x11"}, {{3, 0x01, 0x11}}},
        {{"sync", "kb"}, {{3, 0x01, 0x04}}},
        {{"sync", "kb", "0x402"}, {{3, 0x02, 0x04}}},
        {{"key", "kb", "51", "press"}, {{3, 0x33, 0x05}}},
        {{"key", "kb", "51", "release"}, {{3, 0x33, 0x06}}},
        {{"key", "kb", "0", "tap"}, {{3, 0x00, 0x05}, {3, 0x00, 0x06}}},
    };
    for (const Acting& a : acting) {
        CliResult r = Cli(a.args);
        ASSERT_EQ(r.status, 0) << a.args[0] << ": " << r.err;
        Json::Value printed = ParseJson(r.out);
        ASSERT_EQ(printed.size(), a.reports.size()) << r.out;
        for (std::size_t i = 0; i < a.reports.size(); ++i) {
            // The printed hex and the bytes on the socket must match, in the same order.
            EXPECT_EQ(printed[static_cast<int>(i)]["data"].asString(), HexText(a.reports[i]));
            EXPECT_EQ(ReadPacket(fd.Get(), kReplyWaitMs), a.reports[i]) << a.args[0];
        }
    }
    // The last profile command left profile 1 active.
    EXPECT_EQ(ParseJson(Cli({"dump", "kb"}).out)["memory"]["activeProfile"].asInt(), 1);

    struct Failing {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // None of these commands sends a report; "not down" shows that releasing a key that is not
    // pressed is refused.
    const Failing failing[] = {
        {{"profile", "kb", "5"}, 1, "out of range"},
        {{"profile", "kb", "two"}, 2, "bad profile"},
        {{"profile", "kb", "1", "0x12"}, 2, "bad usage page"},
        {{"profile", "nobody", "1"}, 1, "unknown device nobody"},
        {{"sync", "kb", "0x403"}, 2, "bad sync usage"},
        {{"key", "kb", "51", "release"}, 1, "not down"},
        {{"key", "kb", "18", "tap"}, 1, "no key 18"},
        {{"key", "kb", "51", "hold"}, 2, "bad key event"},
        {{"key", "kb", "51"}, 2, "key needs"},
    };
    for (const Failing& f : failing) {
        CliResult r = Cli(f.args);
        EXPECT_EQ(r.status, f.status) << f.args[0];
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Checks that no failed command put a report on the connection.
    EXPECT_EQ(ReadPacket(fd.Get(), 50), std::nullopt);  // nothing more was sent
}

TEST_F(VdevProcessTest, MouseAndReceiverCommandsReachTheHost) {
    StartServer({"--plug", "mouse:ms", "--plug", "mouse-receiver:rx"});
    // Separate connections to the wired mouse and to the receiver, so each report is checked on
    // the side it should reach.
    UniqueFd mouse = RemoteHub(socket_).Connect("ms", 1);
    UniqueFd receiver = RemoteHub(socket_).Connect("rx", 1);
    ASSERT_TRUE(mouse.Valid());
    ASSERT_TRUE(receiver.Valid());

    struct Acting {
        std::vector<std::string> args;
        int fd;
        std::vector<Bytes> reports;  // what the host receives, in order
    };
    // Reports go to the connection named per case. While rx is out of reach, the DPI change sends
    // nothing, and the change after it is back in reach arrives.
    const Acting acting[] = {
        // Profile 1's factory DPI stage is 1: 0x1100 | 1 << 4 | 1.
        {{"profile", "ms", "1", "0x11"}, mouse.Get(), {{3, 0x11, 0x11}}},
        {{"dpi", "ms", "3"}, mouse.Get(), {{3, 0x31, 0x11}}},
        {{"click", "ms"}, mouse.Get(), {{3, 0x03, 0x04}}},
        {{"sync", "ms"}, mouse.Get(), {{3, 0x01, 0x04}}},
        {{"reach", "rx", "out"}, receiver.Get(), {}},
        {{"dpi", "rx", "2"}, receiver.Get(), {}},  // lost on the way
        {{"reach", "rx", "in"}, receiver.Get(), {}},
        {{"dpi", "rx", "3"}, receiver.Get(), {{3, 0x30, 0x11}}},
    };
    for (const Acting& a : acting) {
        CliResult r = Cli(a.args);
        ASSERT_EQ(r.status, 0) << a.args[0] << ": " << r.err;
        for (const Bytes& report : a.reports) {
            EXPECT_EQ(ReadPacket(a.fd, kReplyWaitMs), report) << a.args[0];
        }
    }
    // Nothing from the lost DPI change arrived later.
    EXPECT_EQ(ReadPacket(receiver.Get(), 50), std::nullopt);

    ASSERT_EQ(Cli({"battery", "ms", "57"}).status, 0);
    ASSERT_EQ(Cli({"charging", "ms", "off"}).status, 0);
    ASSERT_EQ(Cli({"reach", "rx", "out"}).status, 0);
    Json::Value ms = ParseJson(Cli({"dump", "ms"}).out)["memory"];
    // 57 is 0x39, the first byte of the power block; "charging off" left the other bytes as shown.
    EXPECT_EQ(ms["power"]["block"].asString(), "39 02 00 00 00 00");
    EXPECT_EQ(ms["activeProfile"].asInt(), 1);
    EXPECT_EQ(ms["currentStage"].asInt(), 3);
    Json::Value rx = ParseJson(Cli({"dump", "rx"}).out)["memory"];
    EXPECT_EQ(rx["reach"].asString(), "out");
    // The receiver's dump shows its mouse on stage 3 even while out of reach.
    EXPECT_EQ(rx["device"]["currentStage"].asInt(), 3);

    struct Failing {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Failing failing[] = {
        {{"battery", "ms", "256"}, 2, "bad battery level"},
        {{"charging", "ms", "maybe"}, 2, "charging needs"},
        {{"reach", "rx", "sideways"}, 2, "reach needs"},
        {{"reach", "ms", "out"}, 1, "a mouse has no action reach"},
        {{"dpi", "ms", "4"}, 1, "not an enabled DPI stage"},
        {{"dpi", "ms"}, 2, "dpi needs"},
    };
    for (const Failing& f : failing) {
        CliResult r = Cli(f.args);
        EXPECT_EQ(r.status, f.status) << f.args[0];
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadPacket(mouse.Get(), 50), std::nullopt);

    CliResult ids = Cli({"identifiers"});
    ASSERT_EQ(ids.status, 0) << ids.err;
    // Four devices are listed under "Devices".
    EXPECT_EQ(ParseJson(ids.out)["Devices"].size(), 4u);
}

TEST_F(VdevProcessTest, AReceiverPluggedForAMouseReachesTheSameMouse) {
    StartServer({"--plug", "mouse:ms"});
    // The option mouse=ms makes the receiver front the mouse already plugged as "ms", not a new
    // one.
    CliResult plugged = Cli({"plug", "mouse-receiver", "rx", "mouse=ms"});
    ASSERT_EQ(plugged.status, 0) << plugged.err;
    UniqueFd cable = RemoteHub(socket_).Connect("ms", 1);
    UniqueFd radio = RemoteHub(socket_).Connect("rx", 1);
    ASSERT_TRUE(cable.Valid());
    ASSERT_TRUE(radio.Valid());
    // Sends one frame and returns the reply; a missing reply becomes 64 zero bytes, so the index
    // checks fail instead of crashing.
    auto exchange = [](int fd, const Bytes& request) {
        EXPECT_EQ(::send(fd, request.data(), request.size(), 0), 64);
        return ReadPacket(fd, kReplyWaitMs).value_or(Bytes(64, 0));
    };

    // Written on the cable at profile 1's block, read through the receiver.
    const Bytes record = {0, 7, 3, 2, 0, 1, 0x10, 0x20, 0x30};
    // Nine bytes written over the cable at offset 128.
    EXPECT_EQ(exchange(cable.Get(), BuildFrame(0x06, 9, 128, 0, record))[7], kStatusOk);
    Bytes reply = exchange(radio.Get(), BuildFrame(0x05, 9, 128, 0));
    // The read through the receiver returns them at payload bytes 8 to 16.
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 17), record);

    // The cable out, the mouse is still there through its receiver.
    ASSERT_EQ(Cli({"unplug", "ms"}).status, 0);
    // After the cable is unplugged, the battery is set through the receiver and lands in the
    // shared mouse's power state.
    ASSERT_EQ(Cli({"battery", "rx", "33"}).status, 0);
    reply = exchange(radio.Get(), BuildFrame(0x1A, 6, 0, 0));
    EXPECT_EQ(reply[8], 33);
    // The dump of "ms" still works while it is unplugged and shows the level set through the
    // receiver.
    EXPECT_EQ(ParseJson(Cli({"dump", "ms"}).out)["memory"]["power"]["level"].asInt(), 33);

    CliResult unknown = Cli({"plug", "mouse-receiver", "rx2", "mouse=nobody"});
    EXPECT_EQ(unknown.status, 1);
    // Naming a device that does not exist as the mouse is refused.
    EXPECT_NE(unknown.err.find("must name a mouse"), std::string::npos) << unknown.err;
}

TEST_F(VdevProcessTest, AReplugBringsTheMemoryBackAndResetGivesTheFactorys) {
    StartServer({"--plug", "keyboard:kb"});
    // Each call runs the CLI and returns only the keyboard's settings memory.
    auto settings = [&] { return ParseJson(Cli({"dump", "kb"}).out)["memory"]["settings"]; };
    const Json::Value factory = settings();
    ASSERT_EQ(Cli({"profile", "kb", "3"}).status, 0);
    {
        UniqueFd fd = RemoteHub(socket_).Connect("kb", 1);
        ASSERT_TRUE(fd.Valid());
        // Drains the profile report, so the next packet read is the write's reply.
        ReadPacket(fd.Get(), kReplyWaitMs);  // the profile switch's report
        Bytes request = BuildFrame(0x06, 26, 25, 0, Bytes(26, 2));
        ASSERT_EQ(::send(fd.Get(), request.data(), request.size(), 0), 64);
        // Waiting for the reply makes sure the write is stored before the dump.
        ASSERT_TRUE(ReadPacket(fd.Get(), kReplyWaitMs));
    }
    const Json::Value changed = settings();
    ASSERT_NE(changed, factory);

    ASSERT_EQ(Cli({"unplug", "kb"}).status, 0);
    // Options build a new device only: a remembered one refuses them, and another kind.
    CliResult withOptions = Cli({"plug", "keyboard", "kb", "effect=5"});
    EXPECT_EQ(withOptions.status, 1);
    EXPECT_NE(withOptions.err.find("without options"), std::string::npos) << withOptions.err;
    CliResult otherKind = Cli({"plug", "toaster", "kb"});
    EXPECT_EQ(otherKind.status, 1);
    EXPECT_NE(otherKind.err.find("kb is a keyboard"), std::string::npos) << otherKind.err;
    // Neither failed plug added an interface.
    EXPECT_EQ(ParseJson(Cli({"list"}).out).size(), 0u);
    CliResult replug = Cli({"plug", "keyboard", "kb"});
    ASSERT_EQ(replug.status, 0) << replug.err;
    EXPECT_EQ(ParseJson(replug.out)["name"].asString(), "kb");
    // A replug without options restores the remembered memory and says so with "remembered".
    EXPECT_TRUE(ParseJson(replug.out)["remembered"].asBool());
    EXPECT_EQ(settings(), changed);
    EXPECT_EQ(ParseJson(Cli({"list"}).out).size(), 2u);

    // Reset while plugged: factory memory, and the host is asked to re-read it.
    UniqueFd fd = RemoteHub(socket_).Connect("kb", 1);
    ASSERT_TRUE(fd.Valid());
    CliResult reset = Cli({"reset", "kb"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    const Bytes sync = KeyboardFirmware::ConsumerReport(KeyboardFirmware::kSyncUsage);
    // While plugged, the reset prints and sends exactly one report, the sync usage, asking the
    // host to re-read the memory.
    ASSERT_EQ(ParseJson(reset.out).size(), 1u) << reset.out;
    EXPECT_EQ(ParseJson(reset.out)[0]["data"].asString(), HexText(sync));
    EXPECT_EQ(ReadPacket(fd.Get(), kReplyWaitMs), sync);
    EXPECT_EQ(settings(), factory);

    // Reset while unplugged: the next plug finds the factory memory.
    ASSERT_EQ(Cli({"profile", "kb", "2"}).status, 0);
    // After unplugging, the reset sends no report, and the next plug starts from factory memory.
    ASSERT_EQ(Cli({"unplug", "kb"}).status, 0);
    reset = Cli({"reset", "kb"});
    ASSERT_EQ(reset.status, 0) << reset.err;
    EXPECT_EQ(ParseJson(reset.out).size(), 0u) << reset.out;
    ASSERT_EQ(Cli({"plug", "keyboard", "kb"}).status, 0);
    EXPECT_EQ(settings(), factory);

    // A fresh name takes options; without a name the kind's own name is remembered too.
    CliResult fresh = Cli({"plug", "keyboard", "other", "effect=5"});
    // A name not seen before accepts options and is not marked as remembered.
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(ParseJson(fresh.out)["remembered"].asBool());
    // Without a name, the device is called "keyboard", and that name is remembered across unplug
    // and plug as well.
    ASSERT_EQ(Cli({"plug", "keyboard"}).status, 0);
    ASSERT_EQ(Cli({"profile", "keyboard", "4"}).status, 0);
    ASSERT_EQ(Cli({"unplug", "keyboard"}).status, 0);
    ASSERT_EQ(Cli({"plug", "keyboard"}).status, 0);
    EXPECT_EQ(ParseJson(Cli({"dump", "keyboard"}).out)["memory"]["activeProfile"].asInt(), 4);

    struct Failing {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // An unknown name exits with 1, and a missing name with 2 and a usage message.
    const Failing failing[] = {
        {{"reset", "nobody"}, 1, "unknown device nobody"},
        {{"reset"}, 2, "reset needs a NAME"},
    };
    for (const Failing& f : failing) {
        CliResult r = Cli(f.args);
        EXPECT_EQ(r.status, f.status) << f.args[0];
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    }
}

TEST_F(VdevProcessTest, ASecondServerOnALiveSocketRefusesAndAStaleOneIsReplaced) {
    // A socket file that nobody listens on, as a crashed server leaves it.
    {
        // Binding without listening leaves the socket file behind; closing the descriptor at scope
        // end does not remove it.
        UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most size − 1 characters into the zeroed address, so the path stays
        // terminated.
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(fs::exists(socket_));
    // The server replaces the stale file and starts.
    StartServer({"--plug", "keyboard"});

    Process second{Spawn({"serve", "--socket", socket_}, dir_ + "/2.out", dir_ + "/2.err")};
    // A second server on a socket in use exits with 1 and stderr says "already serves".
    EXPECT_EQ(second.Wait(kExitBound), 1);
    EXPECT_NE(ReadFile(dir_ + "/2.err").find("already serves"), std::string::npos);
    // The first one is untouched.
    EXPECT_EQ(RemoteHub(socket_).List().size(), 2u);
}

// The program's choice of devices: the server named by the socket, else hidraw.
TEST_F(VdevProcessTest, OpenBackendTakesTheServerNamedBySocket) {
    // With a socket path, OpenBackend connects to that server and returns a hub.
    StartServer({"--plug", "keyboard"});
    const hid::OpenedBackend remote = hid::OpenBackend(socket_.c_str());
    ASSERT_NE(remote.hub, nullptr);
    std::vector<hid::InterfaceInfo> found;
    ASSERT_TRUE(remote.backend->Enumerate(found));
    // Each collection of the keyboard's two interfaces.
    EXPECT_FALSE(found.empty());
    // Each interface found belongs to the device plugged without a name, so each path starts with
    // "virtual:keyboard#".
    for (const hid::InterfaceInfo& info : found) {
        EXPECT_TRUE(info.path.starts_with("virtual:keyboard#")) << info.path;
    }

    // A null or empty socket gives no hub but still a backend: the system one.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        const hid::OpenedBackend system = hid::OpenBackend(none);
        EXPECT_EQ(system.hub, nullptr);
        EXPECT_NE(system.backend, nullptr);
    }
}

}  // namespace
}  // namespace halvorn::vdev
