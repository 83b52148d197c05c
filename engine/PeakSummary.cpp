#include "engine/PeakSummary.h"

#include <fcntl.h>

#include <algorithm>

#include "base/FileHelpers.h"
#include "base/UniqueFd.h"

namespace vt {

std::filesystem::path PeakPathFor(const std::filesystem::path& pcmPath) {
    std::filesystem::path peaks = pcmPath;
    peaks.replace_extension(".peaks");
    return peaks;
}

std::uint16_t PeakOf(const std::int16_t* samples, std::size_t count) {
    // A fixed inner trip count lets the compiler use vector max instructions; summaries are
    // computed over whole versions, so this loop bounds how fast an edit can be.
    constexpr std::size_t kLanes = 64;
    int peak = 0;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        int lanePeak = 0;
        for (std::size_t k = 0; k < kLanes; ++k) {
            const int v = samples[i + k];
            const int magnitude = v < 0 ? -v : v;
            lanePeak = magnitude > lanePeak ? magnitude : lanePeak;
        }
        peak = lanePeak > peak ? lanePeak : peak;
    }
    for (; i < count; ++i) {
        const int v = samples[i];
        const int magnitude = v < 0 ? -v : v;
        peak = magnitude > peak ? magnitude : peak;
    }
    return static_cast<std::uint16_t>(peak);
}

std::int64_t PeakBlockCount(std::int64_t samples, int channels) {
    const std::int64_t block = kPeakBlockFrames * std::max(channels, 1);
    return samples <= 0 ? 0 : (samples + block - 1) / block;
}

void PeakSummaryBuilder::Reset(int channels) {
    blockSamples_ = kPeakBlockFrames * std::max(channels, 1);
    peaks_.clear();
}

std::uint16_t* PeakSummaryBuilder::Slots(std::int64_t firstBlock, std::int64_t count) {
    const auto end = static_cast<std::size_t>(firstBlock + count);
    if (peaks_.size() < end) peaks_.resize(end, 0);
    return peaks_.data() + firstBlock;
}

void PeakSummaryBuilder::Add(std::int64_t offset, const std::int16_t* samples, std::size_t count) {
    while (count > 0) {
        const std::int64_t block = offset / blockSamples_;
        const std::int64_t room = (block + 1) * blockSamples_ - offset;
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(room, static_cast<std::int64_t>(count)));
        std::uint16_t& slot = *Slots(block, 1);
        slot = std::max(slot, PeakOf(samples, take));
        offset += static_cast<std::int64_t>(take);
        samples += take;
        count -= take;
    }
}

void PeakSummaryBuilder::AddBlocks(std::int64_t firstBlock, const std::uint16_t* peaks, std::size_t count) {
    if (count == 0) return;
    std::uint16_t* slots = Slots(firstBlock, static_cast<std::int64_t>(count));
    for (std::size_t i = 0; i < count; ++i) slots[i] = std::max(slots[i], peaks[i]);
}

void PeakSummaryBuilder::Merge(const PeakSummaryBuilder& other) {
    AddBlocks(0, other.peaks_.data(), other.peaks_.size());
}

std::vector<std::uint16_t> PeakSummaryBuilder::Finish(std::int64_t totalSamples) {
    const std::int64_t blocks = totalSamples <= 0 ? 0 : (totalSamples + blockSamples_ - 1) / blockSamples_;
    peaks_.resize(static_cast<std::size_t>(blocks), 0);
    return std::move(peaks_);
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
