/*
 * Starts child processes with posix_spawn, with a fresh CleanSignals attribute set for each call
 * that clears the signal mask and resets the termination signals. Spawn returns either the child's
 * pid or the errno of the failure. StartDetached runs the command through a shell that backgrounds
 * it and exits, and then reaps only that shell.
 */
#include "platform/process/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/trace/trace.h"

extern char** environ;

namespace halvorn::process {

namespace {

// posix_spawn attributes that give the child what a fresh program expects.
class CleanSignals {
public:
    // The empty mask undoes any blocking the child would inherit from the spawning thread.
    // SIGTERM, SIGINT and SIGHUP return to their default action, and the two flags make
    // posix_spawn apply both settings.
    CleanSignals() {
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGHUP);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~CleanSignals() { posix_spawnattr_destroy(&attributes_); }
    CleanSignals(const CleanSignals&) = delete;
    CleanSignals& operator=(const CleanSignals&) = delete;

    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

SpawnResult Spawn(const std::vector<std::string>& command) {
    // An empty command or an empty program name is reported as ENOENT, and nothing is started.
    if (command.empty() || command.front().empty()) return {.error = ENOENT};
    // argv needs writable char pointers, so the words are copied and argv points into the copies;
    // args must live until the spawn call returns.
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const CleanSignals attributes;
    pid_t child = -1;
    // A program such as "./tool" or "/usr/bin/tool" is run as given; a bare "tool" is looked up on
    // PATH by posix_spawnp.
    const bool path = command.front().find('/') != std::string::npos;
    const int error =
        path ? posix_spawn(&child, argv[0], nullptr, attributes.Get(), argv.data(), environ)
             : posix_spawnp(&child, argv[0], nullptr, attributes.Get(), argv.data(), environ);
    if (error != 0) return {.error = error};
    return {.pid = child};
}

bool StartDetached(const std::vector<std::string>& command) {
    if (command.empty()) return false;
    // The shell takes "sh" as $0 and runs "$@", the words after it, in the background with input
    // and output on /dev/null. For {"viewer", "a b"}, "$@" keeps "a b" as one word.
    std::vector<std::string> shell{"/bin/sh", "-c", "\"$@\" </dev/null >/dev/null 2>&1 &", "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    const SpawnResult started = Spawn(shell);
    if (!started.Started()) {
        Trace(command.front() + " not started: " + std::strerror(started.error));
        return false;
    }
    int status = 0;
    // Retries while a signal interrupts the wait. An exit status of 0 from the shell only means
    // that it launched the background job.
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace halvorn::process
