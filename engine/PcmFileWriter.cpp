#include "engine/PcmFileWriter.h"

#include <unistd.h>

#include <cstring>

namespace vt {

Status PcmFileWriter::Open(const std::filesystem::path& target, int channels, bool withPeaks) {
    withPeaks_ = withPeaks;
    samplesWritten_ = 0;
    peaks_.Reset(channels);
    block_.clear();
    block_.reserve(kWorkBufferSamples);
    return file_.Open(target);
}

bool PcmFileWriter::Append(const std::int16_t* samples, std::size_t count) {
    if (file_.failed()) return false;
    if (withPeaks_) peaks_.Add(samples, count);
    samplesWritten_ += static_cast<std::int64_t>(count);
    while (count > 0) {
        const std::size_t room = kWorkBufferSamples - block_.size();
        const std::size_t take = count < room ? count : room;
        block_.insert(block_.end(), samples, samples + take);
        samples += take;
        count -= take;
        if (block_.size() == kWorkBufferSamples && !Flush()) return false;
    }
    return true;
}

bool PcmFileWriter::Flush() {
    const bool ok = file_.Write(block_.data(), block_.size() * sizeof(std::int16_t));
    block_.clear();
    return ok;
}

Status PcmFileWriter::Commit() {
    if (!block_.empty()) Flush();
    // The audio must be complete before anything is renamed; the summary follows it. A
    // version whose summary could not be written is still whole (the track can rebuild the
    // summary), so only a stale summary is removed then.
    if (Status s = file_.Finish(); !s) return s;
    TempWriteFile peakFile;
    if (withPeaks_) {
        peaks_.Finish();
        const auto& peaks = peaks_.peaks();
        if (Status s = peakFile.Open(PeakPathFor(file_.target())); !s) {
            file_.Abandon();
            return s;
        }
        peakFile.Write(peaks.data(), peaks.size() * sizeof(std::uint16_t));
        if (Status s = peakFile.Finish(); !s) {
            file_.Abandon();
            return s;
        }
    }
    const std::filesystem::path target = file_.target();
    if (Status s = file_.Commit(); !s) return s;
    if (withPeaks_ && !peakFile.Commit()) ::unlink(PeakPathFor(target).c_str());
    return Status::Ok();
}

void PcmFileWriter::Abandon() {
    block_.clear();
    file_.Abandon();
}

}  // namespace vt
