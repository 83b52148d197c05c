#pragma once
// The description of the working audio, copied whole wherever it is passed.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "codec/ExportFormat.h"
#include "codec/FileTypes.h"
#include "engine/ExactTime.h"

namespace vt {

struct SampleSpan;
struct FrameSpan;

struct AudioInfo {
    std::filesystem::path pcmPath;     // the version file the import wrote
    std::filesystem::path sourcePath;  // the imported file
    std::int64_t sourceSize = 0;       // its size in bytes
    // The source's own tags an export carries (SourceFacts.h), read at import.
    std::map<std::string, std::string> tags;
    // The format an export "same as the source" takes, found at import; unset in a session
    // restored from its journal, where the source's extension decides.
    std::optional<ExportFormatKind> sourceFormat;
    FileTypeCode formatCode = kUnsupportedFileType;
    std::int64_t frames = 0;  // decoded frames per channel
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
    std::string fileName;          // the source's file name with extension
    std::string title;             // copy of fileName
    std::filesystem::path folder;  // the source's folder
    bool decoded = false;          // set once the import completed

    // --- frames and seconds --------------------------------------------------------------
    // Offsets and counts are in 16-bit sample units of the interleaved stream; a frame is
    // `channels` of them. A record without channels counts one sample per frame, and one
    // without a rate or channels gives 0 seconds, so nothing divides by zero.
    std::int64_t samplesPerFrame() const { return channels > 0 ? channels : 1; }
    // `samples` cut down to whole frames, so channels never swap at a cut.
    std::int64_t WholeFrames(std::int64_t samples) const { return samples - samples % samplesPerFrame(); }
    // A time to a frame by the program's one rule (ExactTime::FrameAt: the nearest frame,
    // halves away from zero); negative and non-finite times give 0. A double goes through its
    // nearest nanosecond first, so the seconds of a frame give that frame back.
    std::int64_t FrameAt(ExactTime time) const { return std::max<std::int64_t>(time.FrameAt(sampleRate), 0); }
    std::int64_t SecondsToFrames(double seconds) const { return FrameAt(ExactTime::FromSeconds(seconds)); }
    // The offset of that frame.
    std::int64_t SecondsToOffset(double seconds) const { return SamplesOf(SecondsToFrames(seconds)); }
    // Seconds at an offset (or of a count of samples).
    double OffsetToSeconds(std::int64_t offset) const;
    // The seconds at a frame (or of a count of frames).
    double FramesToSeconds(std::int64_t frameCount) const { return OffsetToSeconds(frameCount * samplesPerFrame()); }
    // Frames to interleaved samples, for the file offsets and buffers inside the engine.
    std::int64_t SamplesOf(std::int64_t frameCount) const { return frameCount * samplesPerFrame(); }
    SampleSpan SamplesOf(const FrameSpan& span) const;
    // Whole frames in `samples` interleaved samples.
    std::int64_t FramesOf(std::int64_t samples) const { return samples / samplesPerFrame(); }
};

// A range of a version file in 16-bit sample units of the interleaved stream: [start, end).
// The engine's file offsets and buffers use it; the session's interface speaks FrameSpan.
struct SampleSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end - start; }
    bool empty() const { return end <= start; }
    friend bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

// A range of the audio in frames (one sample of every channel): [start, end).
struct FrameSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end - start; }
    bool empty() const { return end <= start; }
    friend bool operator==(const FrameSpan&, const FrameSpan&) = default;
};

inline SampleSpan AudioInfo::SamplesOf(const FrameSpan& span) const {
    return {SamplesOf(span.start), SamplesOf(span.end)};
}

}  // namespace vt
