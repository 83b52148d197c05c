#pragma once
// Names of the temporary files our writers create beside their targets, and the removal of
// those a crashed writer left behind. A name is "." + the target's name + ".vt-" + the
// writer's process id + "-" + six letters or digits, so a leftover can be told from every
// other file and from one still being written. The whole name fits NAME_MAX: the target's
// part is cut (at a UTF-8 character boundary) when the target's name is too long for it.

#include <filesystem>
#include <string>

namespace vt {

// A name of that pattern for `target` in the target's folder that no file has yet (random).
std::filesystem::path FreshTempName(const std::filesystem::path& target);

// The writer's process id when `fileName` is of that pattern, else 0.
long TempNameWriter(const std::string& fileName);

// Removes the files of that pattern in `folder` whose writer no longer runs and which no
// process holds locked (TempWriteFile locks its file while it writes). Errors are ignored:
// a leftover that cannot be removed now is tried again with the next write.
void RemoveStaleTempFiles(const std::filesystem::path& folder);

}  // namespace vt
