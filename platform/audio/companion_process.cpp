/*
 * Runs the audio companion as a child process. Start spawns it with the colour as a single
 * argument and keeps its pid. Running checks it without blocking. Stop sends SIGTERM, polls for up
 * to a second, then sends SIGKILL and waits. A pid of -1 means there is no child, and Reaped sets
 * the pid back to -1 once waitpid reports the child gone. Because the destructor calls Stop, a
 * running child is ended with its object.
 */
#include "platform/audio/companion_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/process/spawn.h"
#include "platform/trace/trace.h"

namespace halvorn::audio {
namespace {

constexpr auto kStopWait = std::chrono::milliseconds(1000);
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr const char* kCompanionName = "halvorn-audio-record";

class CompanionProcess : public ICompanionProcess {
public:
    explicit CompanionProcess(std::filesystem::path program) : program_(std::move(program)) {}
    ~CompanionProcess() override { Stop(); }

    bool Start(const std::array<int, 3>& colour) override {
        if (Running()) return true;
        // Colour {9, 0, 3} becomes the single argument "9,0,3".
        const std::string colourArg = std::to_string(colour[0]) + "," + std::to_string(colour[1]) +
                                      "," + std::to_string(colour[2]);
        const process::SpawnResult started =
            process::Spawn({program_.string(), "--colour", colourArg});
        if (!started.Started()) {
            Trace("audio companion " + program_.string() +
                  " did not start: " + std::strerror(started.error));
            return false;
        }
        pid_ = started.pid;
        Trace("audio companion started, pid " + std::to_string(pid_));
        return true;
    }

    void Stop() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        // A true from Reaped ends the loop and has already reset pid_. With the 5 ms poll, that is
        // up to about 200 checks before the kill.
        while (!Reaped()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                Trace("audio companion did not end: killed");
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
    }

    bool Running() override { return pid_ > 0 && !Reaped(); }

private:
    // True when the child has ended (and is reaped now) or there is none.
    bool Reaped() {
        if (pid_ <= 0) return true;
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // 0 means the child still runs. A -1 error also drops the pid, as if the child had ended.
        if (done == 0) return false;
        if (done == pid_ && TraceEnabled()) {
            Trace("audio companion ended, status " + std::to_string(status));
        }
        pid_ = -1;
        return true;
    }

    std::filesystem::path program_;
    pid_t pid_ = -1;
};

}  // namespace

std::unique_ptr<ICompanionProcess> MakeCompanionProcess(std::filesystem::path program) {
    return std::make_unique<CompanionProcess>(std::move(program));
}

std::filesystem::path CompanionBeside(const std::filesystem::path& executable) {
    std::error_code error;
    const std::filesystem::path beside = executable.parent_path() / kCompanionName;
    // Given an error_code, is_regular_file reports a missing or unreadable path as false instead
    // of throwing.
    if (std::filesystem::is_regular_file(beside, error)) return beside;
    // A build tree keeps it in tools/.
    const std::filesystem::path built =
        executable.parent_path().parent_path() / "tools" / kCompanionName;
    if (std::filesystem::is_regular_file(built, error)) return built;
    return kCompanionName;
}

}  // namespace halvorn::audio
