#pragma once

// The http tier's local update server: tests/http/update_server.py serving
// HTTPS on 127.0.0.1 under a test authority made with openssl for the test
// run, in a process the fixture starts and stops.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/value.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/fs/json_file.h"
#include "tests/support/source_tree.h"

namespace halvorn::testing {

inline std::string Python() {
    const char* python = std::getenv("HALVORN_PYTHON");
    return python != nullptr && *python != '\0' ? python : "python3";
}

inline std::filesystem::path UpdateServerScript() {
    return SourceFolder() / "tests" / "http" / "update_server.py";
}

inline bool HaveTool(const std::string& tool) {
    return std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0;
}

// A folder of certificates made once per test program: ca.pem, server.pem
// and server.key signed by it, selfsigned.pem and selfsigned.key. Empty when
// python3 or openssl is missing (the caller skips).
inline const std::filesystem::path& TestCertificates() {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[] {
        if (!HaveTool(Python()) || !HaveTool("openssl")) return std::filesystem::path();
        char name[] = "/tmp/halvorn-http-XXXXXX";
        if (mkdtemp(name) == nullptr) return std::filesystem::path();
        const std::string command =
            "'" + Python() + "' '" + UpdateServerScript().string() + "' certs '" + name + "'";
        if (std::system(command.c_str()) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
            return std::filesystem::path();
        }
        return std::filesystem::path(name);
    }()};
    return folder.path;
}

// Requests the server can get through a proxy of the environment would not
// reach it: the tests talk to the loopback address directly.
inline void BypassProxiesForLoopback() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any case); empty when none.
    std::string Header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() == name.size() &&
                std::equal(key.begin(), key.end(), name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return value;
        }
        return {};
    }
};

class LocalUpdateServer {
public:
    // certName "server" (signed by the test authority) or "selfsigned";
    // offers as "app_key=version".
    explicit LocalUpdateServer(const std::string& certName = "server",
                               const std::vector<std::string>& offers = {}) {
        const std::filesystem::path& certs = TestCertificates();
        record_ = certs / ("requests-" + std::to_string(getpid()) + "-" + std::to_string(counter_) +
                           ".jsonl");
        log_ = record_;
        log_.replace_extension(".log");
        ++counter_;
        int out[2];
        if (certs.empty() || pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> args = {Python(),
                                         UpdateServerScript().string(),
                                         "serve",
                                         "--cert",
                                         (certs / (certName + ".pem")).string(),
                                         "--key",
                                         (certs / (certName + ".key")).string(),
                                         "--record",
                                         record_.string()};
        for (const std::string& offer : offers) {
            args.push_back("--offer");
            args.push_back(offer);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // The server ends with the test, even one that crashed, and holds
            // none of the test's own output open (the test runner waits for it).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (log >= 0) dup2(log, STDERR_FILENO);
            dup2(out[1], STDOUT_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        // "port N" once it listens; a server that says nothing in 20 s failed.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1) {
            char buffer[64];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        if (line.rfind("port ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
        if (port_ == 0) {
            std::ifstream in(log_);
            std::cerr << "update server failed to start:\n" << in.rdbuf() << "\n";
        }
    }

    ~LocalUpdateServer() { Stop(); }
    LocalUpdateServer(const LocalUpdateServer&) = delete;
    LocalUpdateServer& operator=(const LocalUpdateServer&) = delete;

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    // https://127.0.0.1:<port><prefix>/ : a prefix picks a faulty server.
    std::string BaseAddress(const std::string& prefix = "") const {
        return "https://127.0.0.1:" + std::to_string(port_) + prefix + "/";
    }
    std::string UpdatesUrl(const std::string& prefix = "") const {
        return BaseAddress(prefix) + "api/updates";
    }

    std::vector<RecordedRequest> Requests() const {
        std::vector<RecordedRequest> requests;
        std::ifstream in(record_);
        std::string line;
        while (std::getline(in, line)) {
            Json::Value v;
            if (!ParseJsonText(line, v)) continue;
            RecordedRequest r{v["method"].asString(), v["path"].asString(), {}, {}};
            for (const Json::Value& h : v["headers"])
                r.headers.emplace_back(h[0].asString(), h[1].asString());
            const std::string hex = v["body"].asString();
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                r.body.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            requests.push_back(std::move(r));
        }
        return requests;
    }

private:
    static inline int counter_ = 0;
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path record_;
    std::filesystem::path log_;  // the server's error output
};

// A loopback port where nothing listens: one a server has just left.
inline int ClosedPort() {
    LocalUpdateServer server;
    const int port = server.Port();
    server.Stop();
    return port;
}

#define HALVORN_REQUIRE_UPDATE_SERVER(server)                                       \
    do {                                                                            \
        if (::halvorn::testing::TestCertificates().empty())                         \
            GTEST_SKIP() << "python3 or openssl missing: no local HTTPS server";    \
        ASSERT_TRUE((server).Running()) << "the local update server did not start"; \
    } while (0)

}  // namespace halvorn::testing
