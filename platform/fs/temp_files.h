#pragma once

// The temporary files of atomic writes: "<file>.tmp-<pid>" beside the file
// they replace, named after the writing process so that two running
// instances never share one. A process killed between writing and renaming
// leaves its temporary file behind; the next start removes it.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace halvorn {

// `path` + ".tmp-" + this process's id.
std::filesystem::path TempFileFor(const std::filesystem::path& path);

// The writer's process id of a temporary file name, or none for any other name.
std::optional<pid_t> TempFileOwner(const std::filesystem::path& path);

// Whether a process with this id exists (one of another user counts too).
bool ProcessExists(pid_t pid);

// Removes the temporary files in `folder` and, down to `depth` levels, in its
// subfolders whose writer is gone; those of a running process stay. Returns
// the number removed.
int RemoveStaleTempFiles(const std::filesystem::path& folder, int depth = 1);

}  // namespace halvorn
