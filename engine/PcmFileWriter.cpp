/*
 * Streams samples into a temporary file through one gathering block, while the peak summary is
 * built beside it from the same sample positions. samplesWritten_ ties the two together: it is the
 * position at which the next samples enter the summary, so it advances only after they are
 * entered. Open starts a run, the appends fill it, Finish completes both files under temporary
 * names, and Commit renames the audio first and the summary second.
 */
#include "engine/PcmFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/FileHelpers.h"

namespace vt {

Status PcmFileWriter::Open(const std::filesystem::path& target, int channels, bool withPeaks) {
    Abandon();
    withPeaks_ = withPeaks;
    finished_ = false;
    samplesWritten_ = 0;
    peaks_.Reset(channels);
    scanner_.Reset(channels);
    block_.reserve(kWorkBufferSamples);
    return file_.Open(target);
}

bool PcmFileWriter::Append(const std::int16_t* samples, std::size_t count) {
    if (file_.failed()) return false;
    if (withPeaks_) peaks_.Add(samplesWritten_, samples, count);
    samplesWritten_ += static_cast<std::int64_t>(count);
    // Only an empty block_ allows the direct path, since gathered samples must reach the file
    // first. With 1,048,576 samples to a block, 2,500,000 samples write 2,097,152 at once and
    // gather 402,848.
    if (block_.empty() && count >= kWorkBufferSamples) {
        // Whole blocks go straight from the caller's buffer.
        const std::size_t direct = count - count % kWorkBufferSamples;
        if (!file_.Write(samples, direct * sizeof(std::int16_t))) return false;
        samples += direct;
        count -= direct;
    }
    return GatherBlocks(block_, samples, count, [this] { return Flush(); });
}

bool PcmFileWriter::AppendZeros(std::int64_t count) {
    if (file_.failed()) return false;
    if (withPeaks_) peaks_.AddZeros(samplesWritten_, count);
    samplesWritten_ += count;
    // block_ is never left full between calls, so each turn takes at least one sample.
    while (count > 0) {
        const auto take = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(kWorkBufferSamples - block_.size())));
        block_.resize(block_.size() + take, 0);
        count -= static_cast<std::int64_t>(take);
        if (block_.size() == kWorkBufferSamples && !Flush()) return false;
    }
    return true;
}

bool PcmFileWriter::AppendCopy(int fd, std::int64_t offset, std::int64_t count,
                               const PeakLevel* sourcePeaks,
                               const std::function<bool(std::int64_t)>& afterChunk) {
    if (file_.failed()) return false;
    if (count <= 0) return true;
    // The copy goes straight to the descriptor, so gathered samples have to be written before it.
    if (!block_.empty() && !Flush()) return false;
    const std::int64_t outOffset = samplesWritten_;
    if (withPeaks_) {
        const std::int64_t block = peaks_.blockSamples();
        std::int64_t head = count;  // samples read back; the rest come whole from sourcePeaks
        std::int64_t wholeBlocks = 0;
        // Source pairs fit only if both offsets lie equally far into a block. With blocks of 100
        // samples, offset 1050, outOffset 250 and count 500, head is 50, four whole blocks follow
        // (source block 11 becomes block 3), and the last 50 samples are read back.
        if (sourcePeaks && (offset - outOffset) % block == 0) {
            head = std::min(count, (block - outOffset % block) % block);
            wholeBlocks = (count - head) / block;
            const std::int64_t firstSourceBlock = (offset + head) / block;
            // A summary too short for the range is not used: the whole range is read back instead.
            if (firstSourceBlock + wholeBlocks > static_cast<std::int64_t>(sourcePeaks->size()) / peaks_.channels()) {
                head = count;
                wholeBlocks = 0;
            }
        }
        const std::int64_t tailStart = head + wholeBlocks * block;
        peaks_.AddBlocks((outOffset + head) / block,
                         sourcePeaks ? sourcePeaks->data() + (offset + head) / block * peaks_.channels() : nullptr,
                         static_cast<std::size_t>(wholeBlocks));
        if (!scanner_.Queue(fd, offset, head, outOffset) ||
            !scanner_.Queue(fd, offset + tailStart, count - tailStart, outOffset + tailStart)) {
            file_.MarkFailed();
            return false;
        }
    }
    // Counted in full before the copy, so after a failed or stopped copy samplesWritten()
    // overstates the file.
    samplesWritten_ += count;
    const auto bytes = static_cast<std::int64_t>(sizeof(std::int16_t));
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t take = std::min<std::int64_t>(left, static_cast<std::int64_t>(kWorkBufferSamples));
        if (!CopyRange(fd, offset * bytes, take * bytes, file_.fd())) {
            file_.MarkFailed();
            return false;
        }
        offset += take;
        left -= take;
        if (afterChunk && !afterChunk(take)) return false;
    }
    return true;
}

void PcmFileWriter::AdoptPlacedPeaks(std::int64_t firstBlock, const PeakLevel& peaks) {
    if (withPeaks_) {
        // A level holds one entry per channel for each block, so 600 stereo entries are 300
        // blocks.
        peaks_.AddBlocks(firstBlock, peaks.data(), peaks.size() / static_cast<std::size_t>(peaks_.channels()));
    }
}

bool PcmFileWriter::outOfSpace() const {
    auto full = [](int error) { return error == ENOSPC || error == EDQUOT; };
    return full(file_.error()) || full(peakFile_.error());
}

bool PcmFileWriter::Flush() {
    const bool ok = file_.Write(block_.data(), block_.size() * sizeof(std::int16_t));
    // Cleared even when the write failed; the samples are not kept for another try.
    block_.clear();
    return ok;
}

Status PcmFileWriter::Finish() {
    if (finished_) return Status::Ok();
    if (!block_.empty()) Flush();
    // The scans queued by AppendCopy must end before the summary is completed, as their pairs go
    // into peaks_.
    const bool scanned = !withPeaks_ || scanner_.Wait(peaks_);
    // The audio must be complete before anything is renamed; the summary follows it.
    if (Status s = file_.Finish(); !s) return s;
    if (!scanned) {
        const std::string target = file_.target().string();
        Abandon();
        return Status::Fail(ErrorKind::WriteFailed, "cannot read back the audio written to " + target);
    }
    if (withPeaks_) {
        const int channels = peaks_.channels();
        const PeakLevel peaks = peaks_.Finish(samplesWritten_);
        if (Status s = peakFile_.Open(PeakPathFor(file_.target())); !s) {
            // Without its summary file the audio is dropped too, so a failed Finish leaves
            // neither.
            file_.Abandon();
            return s;
        }
        WritePeakFile(peakFile_, channels, samplesWritten_, peaks);
        if (Status s = peakFile_.Finish(); !s) {
            file_.Abandon();
            return s;
        }
    }
    finished_ = true;
    return Status::Ok();
}

Status PcmFileWriter::Commit() {
    if (Status s = Finish(); !s) return s;
    const std::filesystem::path target = file_.target();
    if (Status s = file_.Commit(); !s) {
        peakFile_.Abandon();
        return s;
    }
    // A version whose summary could not be renamed is still whole (the track can rebuild the
    // summary), so only a stale summary is removed then.
    if (withPeaks_ && !peakFile_.Commit()) ::unlink(PeakPathFor(target).c_str());
    finished_ = false;
    return Status::Ok();
}

void PcmFileWriter::Abandon() {
    finished_ = false;
    block_.clear();
    // The channel count here is a placeholder: Open calls Abandon first and then resets the
    // scanner with the real one.
    scanner_.Reset(1);
    file_.Abandon();
    peakFile_.Abandon();
}

}  // namespace vt
