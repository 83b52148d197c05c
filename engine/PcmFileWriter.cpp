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
    const std::filesystem::path target = file_.target();
    const bool writePeaks = withPeaks_ && !file_.failed();
    if (writePeaks) {
        peaks_.Finish();
        if (Status s = WritePeakFile(target, peaks_.peaks()); !s) {
            file_.Abandon();
            return s;
        }
    }
    Status s = file_.Commit();
    if (!s && writePeaks) ::unlink(PeakPathFor(target).c_str());
    return s;
}

void PcmFileWriter::Abandon() {
    block_.clear();
    file_.Abandon();
}

}  // namespace vt
