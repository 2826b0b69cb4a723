#pragma once

// The audio companion as a child process: started while a music effect is
// in use, stopped otherwise. The companion ends by itself when the program's
// bus name goes away; stopping it here is the orderly way, and the process
// never outlives the object that started it.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::audio {

class ICompanionProcess {
public:
    virtual ~ICompanionProcess() = default;
    // Starts the companion with the style colour (R, G, B 0..9) unless it
    // runs; false when it could not be started.
    virtual bool Start(const std::array<int, 3>& colour) = 0;
    // Ends it (terminate, wait a bounded time, then kill) and reaps it.
    virtual void Stop() = 0;
    // Whether it runs; a companion that ended by itself is reaped here.
    virtual bool Running() = 0;
};

// The real one, running `program` (halvorn-audio-record).
std::unique_ptr<ICompanionProcess> MakeCompanionProcess(std::filesystem::path program);

// The companion beside `executable`, else found on PATH by name.
std::filesystem::path CompanionBeside(const std::filesystem::path& executable);

}  // namespace halvorn::audio
