#pragma once
// Linear fade in and fade out over the selection, and removal of the silent stretches in it.
// All three leave the selection as it was.
//
// Threads: the thread that holds the session for the edit: the caller's, or for an edit run
// as a job (EditJob, EditResult.h) the job's.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/AudioInfo.h"
#include "engine/EditResult.h"

namespace vt {

class AudioManage;

// A sample is silent when its magnitude is below this (the full magnitude: -32768 is loud).
inline constexpr double kSilenceThreshold = 10.0;
// Silent runs shorter than this many samples of the interleaved stream stay.
inline constexpr std::int64_t kShortestSilentRun = 13'230;

// Gain per sample of the interleaved stream, in single precision, results truncated toward
// zero: a fade in over n samples scales sample i by i / n, a fade out by (n - i) / n.
// `index` is the position of samples[0] within the n faded samples.
void FadeInSamples(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t n);
void FadeOutSamples(std::int16_t* samples, std::size_t count, std::int64_t index, std::int64_t n);

// Follows silent runs across the chunks of a span.
class SilenceFinder {
public:
    // `position` is the offset of the span's first sample.
    explicit SilenceFinder(std::int64_t position) : position_(position) {}
    void Scan(const std::int16_t* samples, std::size_t count);
    // Ends the span (a run reaching its end counts) and returns the runs found, in order.
    std::vector<SampleSpan> Finish();

private:
    std::int64_t position_;
    std::int64_t silent_ = 0;  // silent samples just before position_
    std::vector<SampleSpan> runs_;
};

// Brings runs to whole frames (start up, end down), dropping those that hold no whole frame.
std::vector<SampleSpan> WholeFrameRuns(const std::vector<SampleSpan>& runs, int channels);

// Both write no version when the selection holds no whole frame.
EditResult OnFadeIn(AudioManage& session, Selection selection, const EditJob& job = {});
EditResult OnFadeOut(AudioManage& session, Selection selection, const EditJob& job = {});
// Writes no version (and keeps the redo versions) when the span holds no run to remove.
EditResult RemoveSilence(AudioManage& session, Selection selection, const EditJob& job = {});

}  // namespace vt
