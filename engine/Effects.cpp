/*
 * Fades a selection in or out, or cuts the silence out of it, by writing a new version. A fade
 * hands the writer a per-sample transform for the selected range and plain copies of what lies on
 * either side. Silence removal first reads the span through SilenceFinder, shrinks the runs found
 * to whole frames, and then writes the ranges between them. Scan must get the chunks in order,
 * since its position and silent count carry over between calls, and Finish comes last.
 */
#include "engine/Effects.h"

#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "base/ErrorText.h"
#include "base/RegularFile.h"
#include "engine/EditCommand.h"
#include "engine/PcmFileWriter.h"
#include "engine/SampleChunks.h"
#include "engine/VersionWriter.h"

namespace vt {

namespace {

template <bool kFadeIn, class Index>
inline void FadeOne(std::int16_t& sample, Index i, Index n, float total) {
    // For n = 4 the gains are 0, 0.25, 0.5, 0.75 fading in and 1, 0.75, 0.5, 0.25 fading out. They
    // stay within 0 to 1, so the product always fits 16 bits.
    const float gain = kFadeIn ? static_cast<float>(i) / total : static_cast<float>(n - i) / total;
    sample = static_cast<std::int16_t>(static_cast<float>(sample) * gain);
}

// out = trunc((float)x * gain(i)). Where the index fits 32 bits it goes through a 32-bit
// integer, which converts to float exactly as the 64-bit one does, in runs of a fixed
// length the compiler turns into vector instructions: a fade over a whole file is bound by
// the disk, not by this loop.
template <bool kFadeIn>
void Fade(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t n) {
    const auto total = static_cast<float>(n);
    std::size_t k = 0;
    // Both the end of this chunk and the range's length must fit, or `base + j` and `n - i` could
    // overflow 32 bits.
    if (index + static_cast<std::int64_t>(count) <= std::numeric_limits<std::int32_t>::max() &&
        n <= std::numeric_limits<std::int32_t>::max()) {
        constexpr std::size_t kLanes = 64;
        const auto n32 = static_cast<std::int32_t>(n);
        for (; k + kLanes <= count; k += kLanes) {
            const auto base = static_cast<std::int32_t>(index + static_cast<std::int64_t>(k));
            std::int16_t* run = samples + k;
            for (std::size_t j = 0; j < kLanes; ++j) {
                FadeOne<kFadeIn>(run[j], base + static_cast<std::int32_t>(j), n32, total);
            }
        }
    }
    // Takes the tail shorter than a run (36 of 100 samples), or the whole chunk when the indexes
    // need 64 bits.
    for (; k < count; ++k) FadeOne<kFadeIn>(samples[k], index + static_cast<std::int64_t>(k), n, total);
}

EditResult ApplyFade(AudioManage& session, Selection selection, bool fadeIn, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        const SampleSpan span = EditSamples(session, selection);
        if (span.empty()) return {Status::Ok(), selection};  // nothing to fade: no version
        // The three ranges add up to the current length, so the selection still covers the same
        // audio afterwards and is returned as it came.
        const EditList segments{CurrentRange{{0, span.start}},
                                TransformedRange{span, fadeIn ? &FadeInSamples : &FadeOutSamples},
                                CurrentRange{{span.end, CurrentSamples(session)}}};
        if (Status s = WriteVersion(session, progress, segments); !s) return {s, selection};
        return {Status::Ok(), selection, true};
    });
}

// Reads the span once and returns its silent runs; stops between chunks when asked.
Status FindSilentRuns(const AudioManage& session, EditProgress& progress, const SampleSpan& span,
                      std::vector<SampleSpan>& runs) {
    const auto path = session.GetCurrentVersionPath();
    UniqueFd fd;
    if (Status s = OpenRegularFile(path, fd); !s) return s;
    std::vector<std::int16_t> buffer(kWorkBufferSamples);
    // Starting at `span.start` makes the runs positions in the current version, which is what the
    // segment list needs.
    SilenceFinder finder(span.start);
    const Status read = ReadSampleSpan(fd.get(), span, buffer, path,
                                       [&](std::int16_t* samples, std::size_t count, std::int64_t) {
                                           finder.Scan(samples, count);
                                           return progress.Advance(static_cast<std::int64_t>(count));
                                       });
    if (!read) return read;
    // A stopped search has perhaps seen only part of the span, so `runs` is left untouched.
    if (progress.stopRequested()) return EditProgress::Stopped();
    runs = finder.Finish();
    return Status::Ok();
}

}  // namespace

void FadeInSamples(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t n) {
    Fade<true>(samples, count, index, n);
}

void FadeOutSamples(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t n) {
    Fade<false>(samples, count, index, n);
}

void SilenceFinder::Scan(const std::int16_t* samples, std::size_t count) {
    // |x| < 10.0 on the full magnitude is -10 < x < 10 for 16-bit integers.
    constexpr int kBelow = static_cast<int>(kSilenceThreshold);
    auto isSilent = [](int x) { return x > -kBelow && x < kBelow; };
    auto step = [&](std::size_t k) {
        if (isSilent(samples[k])) {
            ++silent_;
            return;
        }
        if (silent_ >= kShortestSilentRun) {
            // The first loud sample closes the run and is not part of it. With `position_` 1000, k
            // 20 and 500 silent samples counted, the run is [520, 1020); it may have begun in an
            // earlier chunk.
            const std::int64_t p = position_ + static_cast<std::int64_t>(k);
            runs_.push_back({p - silent_, p});
        }
        silent_ = 0;
    };
    // Runs of a fixed length that are all loud or all silent (most of any recording) are
    // counted with vector instructions; mixed ones go sample by sample.
    constexpr std::size_t kLanes = 64;
    std::size_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        int quiet = 0;
        for (std::size_t j = 0; j < kLanes; ++j) quiet += isSilent(samples[k + j]) ? 1 : 0;
        if (quiet == static_cast<int>(kLanes)) {
            silent_ += static_cast<std::int64_t>(kLanes);
        } else if (quiet == 0 && silent_ == 0) {
            continue;
        } else {
            for (std::size_t j = 0; j < kLanes; ++j) step(k + j);
        }
    }
    for (; k < count; ++k) step(k);
    position_ += static_cast<std::int64_t>(count);
}

std::vector<SampleSpan> SilenceFinder::Finish() {
    // Silence that lasts to the end of the span has met no loud sample to close it.
    if (silent_ >= kShortestSilentRun) runs_.push_back({position_ - silent_, position_});
    silent_ = 0;
    return std::move(runs_);
}

std::vector<SampleSpan> WholeFrameRuns(const std::vector<SampleSpan>& runs, int channels) {
    std::vector<SampleSpan> whole;
    const std::int64_t c = channels > 0 ? channels : 1;
    for (const SampleSpan& run : runs) {
        // Rounds the start up and the end down, so only whole frames are cut and the channels
        // after a cut stay in step. In stereo [3, 9) becomes [4, 8), while [3, 5) becomes [4, 4)
        // and is dropped.
        const SampleSpan frames{(run.start + c - 1) / c * c, run.end / c * c};
        if (frames.start < frames.end) whole.push_back(frames);
    }
    return whole;
}

EditResult OnFadeIn(AudioManage& session, Selection selection, const EditJob& job) {
    return ApplyFade(session, selection, true, job);
}

EditResult OnFadeOut(AudioManage& session, Selection selection, const EditJob& job) {
    return ApplyFade(session, selection, false, job);
}

EditResult RemoveSilence(AudioManage& session, Selection selection, const EditJob& job) {
    return RunEdit(session, selection, job, [&](EditProgress& progress) -> EditResult {
        const SampleSpan span = EditSamples(session, selection);
        if (span.empty()) return {Status::Ok(), selection};
        // The search reads the span, the version written holds at most the whole current one.
        progress.ExpectMore(span.size() + CurrentSamples(session));
        std::vector<SampleSpan> runs;
        if (Status s = FindSilentRuns(session, progress, span, runs); !s) return {s, selection};
        runs = WholeFrameRuns(runs, session.info().channels);
        if (runs.empty()) return {Status::Ok(), selection};

        EditList segments;
        std::int64_t read = 0;
        // Turns the runs to remove into the ranges to keep, relying on their ascending order.
        // `read` starts at 0, not at the selection, so the audio before it is kept. For 1000
        // samples, runs [100, 200) and [600, 700) leave [0, 100), [200, 600) and, from the check
        // after the loop, [700, 1000).
        for (const SampleSpan& run : runs) {
            if (run.start > read) segments.push_back(CurrentRange{{read, run.start}});
            read = run.end;
        }
        const std::int64_t end = CurrentSamples(session);
        if (end > read) segments.push_back(CurrentRange{{read, end}});
        if (Status s = WriteVersion(session, progress, segments); !s) return {s, selection};
        return {Status::Ok(), selection, true};
    });
}

}  // namespace vt
