#pragma once
// An edit that creates a version is described by what the new file holds, in order: ranges
// of the current version (copied unchanged or passed through a per-sample transform), the
// whole of another working-format file (the clipboard, the insert file), runs of zeros.
// One writer (VersionWriter.h) carries out every list.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

#include "engine/AudioInfo.h"

namespace vt {

struct CurrentRange {
    SampleSpan span;
};

struct WholeFile {
    std::filesystem::path path;
};

struct ZeroRun {
    std::int64_t samples = 0;
};

// Changes `count` samples in place; `index` is the position of samples[0] within the range
// and `length` the range's size, both in samples.
using SampleTransform = void (*)(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t length);

struct TransformedRange {
    SampleSpan span;
    SampleTransform transform = nullptr;
};

using EditSegment = std::variant<CurrentRange, WholeFile, ZeroRun, TransformedRange>;
using EditList = std::vector<EditSegment>;

}  // namespace vt
