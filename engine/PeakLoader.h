#pragma once
// The peak summary of a version for drawing it, built when it is missing.

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "engine/PeakSummary.h"

namespace vt {

// Levels [fromLevel, kPeakLevels) of the summary of a version of `channels` channels, the
// level `fromLevel` first. When the file beside it is missing, of an earlier shape or does not
// describe the version's length, it is built in one pass over the version and written beside
// it for next time (a failed write only costs the next caller another pass). Empty when the
// version cannot be read or `stop` was requested meanwhile.
std::vector<PeakLevel> LoadPeakLevels(const std::filesystem::path& pcmPath, int channels, int fromLevel,
                                      std::stop_token stop = {});

}  // namespace vt
