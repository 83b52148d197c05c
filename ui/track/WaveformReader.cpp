/*
 * Reads waveform data on one background thread and posts the results still wanted back to the
 * thread of `context_`. LoadCoarse and ReadSpan leave a job under `mutex_` and wake Run, which
 * takes one job at a time, coarse ones first, and reads it without holding the lock. Clear empties
 * the queue, stops the job under way and raises `cleared_`; Run compares that count before
 * delivering, so a job that finishes in spite of the stop is still dropped.
 */
#include "ui/track/WaveformReader.h"

#include <fcntl.h>

#include <QMetaObject>
#include <algorithm>

#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/UniqueFd.h"
#include "engine/PeakLoader.h"
#include "engine/SampleChunks.h"

namespace vt::ui {

namespace {

// Frames per read of samples: a bounded read, small enough to notice a stop soon.
constexpr std::size_t kReadFrames = 32768;

// Takes over the entries of one summary level as a span from frame 0; `index` is the level's
// number, from which its step follows.
SpanPtr WholeLevel(PeakLevel level, int channels, int index) {
    auto span = std::make_shared<WaveSpan>();
    span->firstFrame = 0;
    span->step = PeakLevelFrames(index);
    span->channels = channels;
    span->pairs = std::move(level);
    return span;
}

}  // namespace

WaveformReader::WaveformReader(QObject* context) : context_(context) {}

WaveformReader::~WaveformReader() {
    // Clear comes first: Run leaves its wait only when a stop is requested and nothing is queued.
    Clear();
    if (thread_.joinable()) {
        thread_.request_stop();
        wake_.notify_all();
        thread_.join();
    }
}

template <typename Call>
void WaveformReader::Deliver(Call call) {
    QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
}

void WaveformReader::LoadCoarse(const std::filesystem::path& pcmPath, int channels, CoarseDone done) {
    {
        std::lock_guard lock(mutex_);
        coarse_.push_back(CoarseJob{pcmPath, channels, std::move(done)});
    }
    // Started by the first request. The job is already queued, so the new thread's first wait
    // finds it even if the notify comes too early.
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    wake_.notify_all();
}

void WaveformReader::ReadSpan(const SpanRequest& request, SpanDone done) {
    {
        std::lock_guard lock(mutex_);
        // The replaced job's callback is never called; a span already being read goes on and is
        // delivered.
        span_ = SpanJob{request, std::move(done)};
    }
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    wake_.notify_all();
}

void WaveformReader::Clear() {
    std::lock_guard lock(mutex_);
    coarse_.clear();
    span_.reset();
    current_.request_stop();
    // A result already posted still reaches its callback; WaveformPictures recognises such a late
    // one by the slot's id.
    ++cleared_;
}

void WaveformReader::Run(const std::stop_token& stop) {
    for (;;) {
        std::optional<CoarseJob> coarse;
        std::optional<SpanJob> span;
        std::stop_token jobStop;
        std::uint64_t cleared = 0;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !coarse_.empty() || span_.has_value(); })) return;
            if (!coarse_.empty()) {
                coarse = std::move(coarse_.front());
                coarse_.pop_front();
            } else {
                span = std::move(span_);
                // A moved-from optional still has a value, so without the reset the next wait
                // would take an empty job.
                span_.reset();
            }
            // A stop source stays stopped once used, so each job gets a new one. Done under the
            // same lock as the removal, so that Clear finds the job either queued or stoppable.
            current_ = std::stop_source();
            jobStop = current_.get_token();
            cleared = cleared_;
        }
        // Either stop ends the read: the reader's end or a Clear.
        std::stop_source both;
        // A callback registered on an already stopped token runs at once, so a stop made before
        // this point is not lost.
        std::stop_callback onEnd(stop, [&both] { both.request_stop(); });
        std::stop_callback onClear(jobStop, [&both] { both.request_stop(); });
        const auto stillWanted = [&] {
            std::lock_guard lock(mutex_);
            return cleared == cleared_ && !stop.stop_requested();
        };
        if (coarse) {
            std::vector<PeakLevel> levels = LoadPeakLevels(coarse->pcmPath, coarse->channels, 1, both.get_token());
            std::vector<SpanPtr> spans;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                // Element i holds level i + 1.
                spans.push_back(WholeLevel(std::move(levels[i]), coarse->channels, static_cast<int>(i) + 1));
            }
            // An empty list is delivered too: the callback in WaveformPictures needs it to end
            // `loading`.
            if (stillWanted()) Deliver([done = std::move(coarse->done), spans = std::move(spans)] { done(spans); });
        } else if (span) {
            SpanPtr read = ReadSpanNow(span->request, both.get_token());
            if (stillWanted()) Deliver([done = std::move(span->done), read = std::move(read)] { done(read); });
        }
    }
}

SpanPtr WaveformReader::ReadSpanNow(const SpanRequest& request, const std::stop_token& stop) {
    const int channels = request.channels;
    if (channels < 1) return nullptr;
    const std::int64_t step = std::max<std::int64_t>(request.step, 1);
    // Entries start on multiples of the step, but the end is not rounded. With step 8, first 21
    // and count 24, the span starts at 16 and ends at 45: (29 + 7) / 8 = 4 entries, the last one
    // covering only 5 frames.
    const std::int64_t first = std::max<std::int64_t>(request.first, 0) / step * step;
    const std::int64_t end = std::clamp<std::int64_t>(request.first + request.count, first, request.frames);
    auto span = std::make_shared<WaveSpan>();
    span->firstFrame = first;
    span->step = step;
    span->channels = channels;
    const std::int64_t entries = (end - first + step - 1) / step;
    span->pairs.resize(static_cast<std::size_t>(entries * channels));
    // An empty range gives a span without entries, not null, which would mean a failed read.
    if (entries == 0) return span;
    const auto cs = static_cast<std::size_t>(channels);

    if (step >= kPeakBlockFrames) {
        // Whole first-level blocks of the summary; a step is a whole number of them.
        const std::int64_t samples = GetFileSize64(request.pcmPath) / 2;
        UniqueFd fd;
        if (!OpenRegularFile(PeakPathFor(request.pcmPath), fd, O_NOFOLLOW) ||
            !PeakFileMatches(fd.get(), channels, samples)) {
            return nullptr;
        }
        const std::int64_t firstBlock = first / kPeakBlockFrames;
        const std::int64_t blocks = (end + kPeakBlockFrames - 1) / kPeakBlockFrames - firstBlock;
        const PeakLevel read = ReadPeakBlocks(fd.get(), channels, samples, 0, firstBlock, blocks);
        if (static_cast<std::int64_t>(read.size()) != blocks * channels) return nullptr;
        const std::int64_t perEntry = step / kPeakBlockFrames;
        for (std::size_t b = 0; b < static_cast<std::size_t>(blocks); ++b) {
            // Blocks count from `firstBlock`, as the entries do: at 4 blocks per entry, blocks 0
            // to 3 fold into entry 0 and block 4 opens entry 1.
            PeakPair* out = &span->pairs[b / static_cast<std::size_t>(perEntry) * cs];
            for (std::size_t c = 0; c < cs; ++c) out[c].Fold(read[b * cs + c]);
        }
        return span;
    }

    UniqueFd fd;
    if (!OpenRegularFile(request.pcmPath, fd, O_NOFOLLOW)) return nullptr;
    std::vector<std::int16_t> buffer(kReadFrames * cs);  // whole frames per chunk
    const Status read = ReadSampleSpan(fd.get(), {first * channels, end * channels}, buffer, request.pcmPath,
                                       [&](std::int16_t* samples, std::size_t count, std::int64_t index) {
                                           const std::int64_t frame0 = index / channels;
                                           for (std::size_t i = 0; i < count; ++i) {
                                               const std::int64_t frame = frame0 + static_cast<std::int64_t>(i / cs);
                                               // `index` counts samples from the span's start. In
                                               // stereo with step 4, index 64 and i = 5 give frame
                                               // 34, entry 8, channel 1: pair 17.
                                               span->pairs[static_cast<std::size_t>(frame / step) * cs + i % cs].Fold(
                                                   samples[i]);
                                           }
                                           return !stop.stop_requested();
                                       });
    // A stopped read gives null, so a half-filled span is never handed out.
    if (!read || stop.stop_requested()) return nullptr;
    return span;
}

}  // namespace vt::ui
