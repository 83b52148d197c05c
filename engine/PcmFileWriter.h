#pragma once
// Writes one file of working PCM (interleaved signed 16-bit) in whole 2 MiB blocks, keeps its
// peak summary, and only when everything was written renames it into place beside its summary.
// Samples come from memory (a decode writes through the sink interface), as runs of zeros, or
// as ranges of another file copied in the kernel (copy_file_range, read/write where the kernel
// cannot).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/Status.h"
#include "base/TempWriteFile.h"
#include "codec/PcmSink.h"
#include "engine/PeakScanner.h"
#include "engine/PeakSummary.h"

namespace vt {

// Bytes moved per read or write when audio is streamed between files.
inline constexpr std::size_t kWorkBufferBytes = 2'097'152;
inline constexpr std::size_t kWorkBufferSamples = kWorkBufferBytes / sizeof(std::int16_t);

// Gathers `count` samples into `block` and hands it to `flush` whenever it holds
// kWorkBufferSamples; false as soon as a flush fails.
template <typename Flush>
bool GatherBlocks(std::vector<std::int16_t>& block, const std::int16_t* samples, std::size_t count, Flush&& flush) {
    while (count > 0) {
        const std::size_t take = std::min(count, kWorkBufferSamples - block.size());
        block.insert(block.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (block.size() == kWorkBufferSamples && !flush()) return false;
    }
    return true;
}

class PcmFileWriter : public IPcmSink {
public:
    // `withPeaks` writes the summary file too (versions have one; the clipboard does not).
    Status Open(const std::filesystem::path& target, int channels, bool withPeaks = true);

    // Each returns false once a write has failed.
    bool Append(const std::int16_t* samples, std::size_t count) override;
    bool AppendZeros(std::int64_t count);
    // Copies `count` samples from `offset` (16-bit units) of the file `fd`. `sourcePeaks`,
    // the summary of that file or null, supplies the pairs of whole blocks when the range
    // lands at the same block phase; everything else is read back for the summary while
    // the copy runs. A range the file does not hold fails the write.
    // The kernel copies kWorkBufferSamples at a time and hands `afterChunk` (may be empty) the
    // samples each chunk moved; when it returns false the copy ends there, unfinished but not
    // failed, and the caller abandons the file.
    bool AppendCopy(int fd, std::int64_t offset, std::int64_t count, const PeakLevel* sourcePeaks,
                    const std::function<bool(std::int64_t)>& afterChunk = {});

    // Takes `samples` samples written into the file by other means (pieces written at their
    // places through fd()), and the summary of each piece: `peaks` holds the blocks from
    // block `firstBlock` on. Nothing may be appended after.
    void AdoptPlaced(std::int64_t samples) { samplesWritten_ = samples; }
    void AdoptPlacedPeaks(std::int64_t firstBlock, const PeakLevel& peaks);
    int fd() const { return file_.fd(); }

    std::int64_t samplesWritten() const { return samplesWritten_; }
    bool failed() const { return file_.failed(); }
    // The last failure was a full disk or an exhausted quota.
    bool outOfSpace() const;

    // Writes the rest, checks every write and the close, and completes the summary; the
    // files keep their temporary names. On failure nothing is left behind.
    Status Finish();
    // Finishes if needed and renames the file (and its summary) into place.
    Status Commit() override;
    // Drops everything written so far.
    void Abandon();

private:
    bool Flush();

    TempWriteFile file_;
    TempWriteFile peakFile_;
    std::vector<std::int16_t> block_;
    PeakSummaryBuilder peaks_;
    PeakScanner scanner_;
    bool withPeaks_ = true;
    bool finished_ = false;
    std::int64_t samplesWritten_ = 0;
};

}  // namespace vt
