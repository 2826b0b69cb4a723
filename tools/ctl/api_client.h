#pragma once

// halvornctl's side of the device API (platform/ipc/device_api.h): the
// running program's devices and their properties, and calls of their
// methods, over the session bus. Every value is turned into JSON, which the
// commands print as text or as it is.

#include <json/value.h>

#include <string>
#include <vector>

namespace halvorn::ctl {

// What went wrong, sorted into the exit codes the commands return.
enum class Failure {
    kNone = 0,
    kFailed = 1,      // the device refused or could not be written; another error
    kUsage = 2,       // a bad command line
    kNotFound = 3,    // no device, no such device or property
    kNotRunning = 4,  // no session bus, or the program does not run
    kInvalid = 5,     // the program refused an argument
    kFile = 6,        // a file could not be read, written or understood
    kRefused = 7,     // not possible now (the last profile, a name taken, ...)
};

struct Outcome {
    Failure failure = Failure::kNone;
    std::string message;  // for stderr
    Json::Value value;    // the result (out arguments, properties)
};

class ApiClient {
public:
    // Connects to the session bus; Running() says whether the program owns
    // its name there.
    ApiClient();
    bool Connected() const;
    bool Running() const;
    // Starts halvorn-device --tray (beside this program, else on the PATH)
    // and waits until it owns its name and its first scan found devices
    // (bounded); false with `message` when it did not come.
    bool Start(std::string& message);

    // {"keyboard": {"Kind": ..., ...}, ...}: every device with the
    // properties of all its interfaces.
    Outcome Devices() const;
    // Calls `method` of `interface` on device `name` with `arguments`
    // (JSON booleans, integers and strings become b, i and s).
    Outcome Call(const std::string& name, const std::string& interface, const std::string& method,
                 const std::vector<Json::Value>& arguments) const;
};

}  // namespace halvorn::ctl
