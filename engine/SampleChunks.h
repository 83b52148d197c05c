#pragma once
// Reading a span of a working-format file in chunks, for the passes that look at every
// sample: the peak scan, the search for silence, the transformed ranges of an edit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "base/Status.h"
#include "engine/AudioInfo.h"

namespace vt {

// Takes one chunk; `samples[0]` is sample `index` of the span, counted from its start. The
// samples may be changed in place. Returning false stops the reading early.
using ChunkReceiver = std::function<bool(std::int16_t* samples, std::size_t count, std::int64_t index)>;

// Reads samples [span) of the file open at `fd` through `buffer`, which sets the chunk size,
// with positional reads (the descriptor's offset stays). A failed read, or an end of file
// before the span's end, is ReadFailed naming `path`.
Status ReadSampleSpan(int fd, const SampleSpan& span, std::span<std::int16_t> buffer, const std::filesystem::path& path,
                      const ChunkReceiver& receive);

}  // namespace vt
