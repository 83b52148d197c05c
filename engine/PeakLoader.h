#pragma once
// The peak summary of a version for drawing it, built when it is missing.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vt {

// The summary of a version of `channels` channels. When the file beside it is missing or does
// not match the version's length, it is built in one pass over the version and written
// beside it for next time (a failed write only costs the next caller another pass). Empty
// when the version cannot be read.
std::vector<std::uint16_t> LoadPeaks(const std::filesystem::path& pcmPath, int channels);

}  // namespace vt
