#pragma once

// Starting other programs. A child starts with an empty signal mask and the
// termination signals at their defaults: the program blocks those for its
// own handling, and a child would otherwise inherit a deaf ear to them.

#include <sys/types.h>

#include <string>
#include <vector>

namespace halvorn::process {

struct SpawnResult {
    pid_t pid = -1;  // the child, when started
    int error = 0;   // the errno of the failure, when not
    bool Started() const { return pid > 0; }
};

// Starts `command`: its first word is the program, run as it is when it
// holds a '/', else looked up on PATH. The caller waits for the child.
SpawnResult Spawn(const std::vector<std::string>& command);

// Starts `command` detached: a shell puts it in the background and ends at
// once, so that the program neither waits for it nor leaves a zombie (the
// init process adopts it). False when the shell could not run it; a program
// that fails after that is not seen here.
bool StartDetached(const std::vector<std::string>& command);

}  // namespace halvorn::process
