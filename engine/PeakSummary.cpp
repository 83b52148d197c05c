#include "engine/PeakSummary.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>

#include "app/FileHelpers.h"
#include "app/UniqueFd.h"

namespace vt {

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath) {
    std::filesystem::path peaks = pcmPath;
    peaks.replace_extension(".peaks");
    return peaks;
}

PeakAccumulator::PeakAccumulator(int channels) { Reset(channels); }

void PeakAccumulator::Reset(int channels) {
    blockSamples_ = kPeakBlockFrames * std::max(channels, 1);
    inBlock_ = 0;
    current_ = 0;
    peaks_.clear();
}

void PeakAccumulator::Add(const std::int16_t* samples, std::size_t count) {
    while (count > 0) {
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(blockSamples_ - inBlock_, count));
        int peak = current_;
        for (std::size_t i = 0; i < take; ++i) {
            const int v = samples[i];
            const int magnitude = v < 0 ? -v : v;
            peak = magnitude > peak ? magnitude : peak;
        }
        current_ = static_cast<std::uint16_t>(peak);
        inBlock_ += static_cast<std::int64_t>(take);
        samples += take;
        count -= take;
        if (inBlock_ == blockSamples_) {
            peaks_.push_back(current_);
            inBlock_ = 0;
            current_ = 0;
        }
    }
}

void PeakAccumulator::Finish() {
    if (inBlock_ > 0) peaks_.push_back(current_);
    inBlock_ = 0;
    current_ = 0;
}

std::vector<std::uint16_t> ReadPeakFile(const std::filesystem::path& pcmPath) {
    const auto path = PeakPathFor(pcmPath);
    const std::int64_t size = GetFileSize64(path);
    if (size <= 0) return {};
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return {};
    std::vector<std::uint16_t> peaks(static_cast<std::size_t>(size) / sizeof(std::uint16_t));
    const auto bytes = peaks.size() * sizeof(std::uint16_t);
    if (ReadFully(fd.get(), peaks.data(), bytes) != static_cast<std::int64_t>(bytes)) return {};
    return peaks;
}

}  // namespace vt
