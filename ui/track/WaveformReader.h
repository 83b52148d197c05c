#pragma once
// Reads what the waveform shows off the UI thread: the coarse levels of a version's summary
// (building the summary in one pass where it is missing or of an earlier shape), and the span
// of samples or first-level blocks under a close view, in bounded reads. Results are handed to
// the callers' callbacks queued on the thread of `context`; a result still queued when
// `context` goes is dropped.
//
// Threads: every member is called on the UI thread (the thread of `context`). One thread of
// its own does the reading; it touches no widget and hands over only immutable spans.

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "ui/track/WaveSpan.h"

namespace vt::ui {

using SpanPtr = std::shared_ptr<const WaveSpan>;

class WaveformReader {
public:
    // The coarse levels of a summary, finest first; empty when the version cannot be read.
    using CoarseDone = std::function<void(std::vector<SpanPtr> levels)>;
    // A span read for a view; null when it cannot be read.
    using SpanDone = std::function<void(SpanPtr span)>;

    // A span of a version: entries of `step` frames (a power of two) covering frames
    // [first, first + count) of the version's `frames`.
    struct SpanRequest {
        std::filesystem::path pcmPath;
        int channels = 1;
        std::int64_t frames = 0;
        std::int64_t first = 0;
        std::int64_t count = 0;
        std::int64_t step = 1;
    };

    explicit WaveformReader(QObject* context);
    ~WaveformReader();
    WaveformReader(const WaveformReader&) = delete;
    WaveformReader& operator=(const WaveformReader&) = delete;

    // Queues the coarse levels of a version; they are read before any span.
    void LoadCoarse(const std::filesystem::path& pcmPath, int channels, CoarseDone done);
    // Reads a span; a span still waiting is replaced (only the newest view matters).
    void ReadSpan(const SpanRequest& request, SpanDone done);
    // Drops everything queued and stops the read in progress (its callback is not called).
    void Clear();

    // The span a request reads, made on the calling thread (tests, benchmarks); null when it
    // cannot be read.
    static SpanPtr ReadSpanNow(const SpanRequest& request, const std::stop_token& stop = {});

private:
    struct CoarseJob {
        std::filesystem::path pcmPath;
        int channels = 1;
        CoarseDone done;
    };
    struct SpanJob {
        SpanRequest request;
        SpanDone done;
    };

    void Run(const std::stop_token& stop);
    template <typename Call>
    void Deliver(Call call);

    QObject* context_;  // outlives the reader: its owner
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<CoarseJob> coarse_;
    std::optional<SpanJob> span_;
    std::stop_source current_;  // the job being read; Clear stops it
    std::uint64_t cleared_ = 0;  // counts Clear calls; a job read across one is not delivered
    std::jthread thread_;
};

}  // namespace vt::ui
