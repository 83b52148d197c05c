#pragma once
// Writes one file of working PCM (interleaved signed 16-bit) in whole 2 MiB blocks, keeps its
// peak summary, and only when everything was written renames it into place beside its summary.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/Status.h"
#include "app/TempWriteFile.h"
#include "engine/PeakSummary.h"

namespace vt {

// Bytes moved per read or write when audio is streamed between files.
inline constexpr std::size_t kWorkBufferBytes = 2'097'152;
inline constexpr std::size_t kWorkBufferSamples = kWorkBufferBytes / sizeof(std::int16_t);

class PcmFileWriter {
public:
    // `withPeaks` writes the summary file too (versions have one; the clipboard does not).
    Status Open(const std::filesystem::path& target, int channels, bool withPeaks = true);

    // Buffers samples; false once a write has failed.
    bool Append(const std::int16_t* samples, std::size_t count);

    std::int64_t samplesWritten() const { return samplesWritten_; }
    bool failed() const { return file_.failed(); }

    // Writes the rest, checks, and renames the file (and its summary) into place.
    Status Commit();
    // Drops everything written so far.
    void Abandon();

private:
    bool Flush();

    TempWriteFile file_;
    std::vector<std::int16_t> block_;
    PeakAccumulator peaks_;
    bool withPeaks_ = true;
    std::int64_t samplesWritten_ = 0;
};

}  // namespace vt
