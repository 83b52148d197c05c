#include "engine/VersionWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/KeptOriginal.h"
#include "base/RegularFile.h"
#include "base/UniqueFd.h"
#include "engine/AudioManage.h"
#include "engine/PcmFileWriter.h"
#include "engine/PeakSummary.h"
#include "engine/SampleChunks.h"

namespace vt {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14 builds the fuzzer).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr auto kSampleBytes = static_cast<std::int64_t>(sizeof(std::int16_t));

// The current version opened for reading, with its summary when that matches the file.
struct SourceVersion {
    std::filesystem::path path;
    UniqueFd fd;
    std::int64_t samples = 0;
    PeakLevel peaks;

    Status Open(const AudioManage& session) {
        path = session.GetCurrentVersionPath();
        struct stat st {};
        if (Status s = OpenRegularFile(path, fd, 0, &st); !s) return s;
        samples = static_cast<std::int64_t>(st.st_size) / kSampleBytes;
        // A summary of another shape or version only costs reading the range back.
        peaks = ReadPeakLevel(path, session.info().channels, samples);
        return Status::Ok();
    }
};

// The samples a list writes.
std::int64_t ListSamples(const AudioInfo& info, const EditList& segments) {
    std::int64_t total = 0;
    for (const EditSegment& segment : segments) {
        total += std::visit(Overloaded{
                                [](const CurrentRange& range) { return range.span.size(); },
                                [&](const WholeFile& file) {
                                    return info.WholeFrames(std::max<std::int64_t>(GetFileSize64(file.path), 0) /
                                                            kSampleBytes);
                                },
                                [](const ZeroRun& zeros) { return zeros.samples; },
                                [](const TransformedRange& range) { return range.span.size(); },
                            },
                            segment);
    }
    return total;
}

// Copies `count` samples from `offset` of `fd`; false when a stop was requested between two
// of the kernel's chunks. A failed copy is the writer's to report.
bool CopyInChunks(PcmFileWriter& writer, int fd, std::int64_t offset, std::int64_t count,
                  const PeakLevel* peaks, EditProgress& progress) {
    bool stopped = false;
    writer.AppendCopy(fd, offset, count, peaks, [&](std::int64_t copied) {
        stopped = !progress.Advance(copied);
        return !stopped;
    });
    return !stopped;
}

// Streams the list into `writer`. A failed write stops the stream and is reported when the
// writer finishes; a missing or short input, and a stop, are reported here.
Status StreamSegments(const SourceVersion& source, const AudioInfo& info, const EditList& segments,
                      PcmFileWriter& writer, EditProgress& progress) {
    std::vector<std::int16_t> buffer;  // allocated by the first transformed range
    const PeakLevel* sourcePeaks = source.peaks.empty() ? nullptr : &source.peaks;
    auto inSource = [&](const SampleSpan& span) {
        return span.start >= 0 && span.start <= span.end && span.end <= source.samples;
    };
    const Status outside = Status::Fail(ErrorKind::InvalidArgument, "the edit reaches past the end of the audio");
    const Status stopped = EditProgress::Stopped();

    for (const EditSegment& segment : segments) {
        if (writer.failed()) break;
        if (progress.stopRequested()) return stopped;
        Status s = std::visit(
            Overloaded{
                [&](const CurrentRange& range) {
                    if (!inSource(range.span)) return outside;
                    if (!CopyInChunks(writer, source.fd.get(), range.span.start, range.span.size(), sourcePeaks,
                                      progress)) {
                        return stopped;
                    }
                    return Status::Ok();
                },
                [&](const WholeFile& file) {
                    UniqueFd fd;
                    struct stat st {};
                    if (Status opened = OpenRegularFile(file.path, fd, 0, &st); !opened) return opened;
                    // Files of the working format hold whole frames; a stray partial one is dropped.
                    const std::int64_t samples = info.WholeFrames(static_cast<std::int64_t>(st.st_size) / kSampleBytes);
                    if (!CopyInChunks(writer, fd.get(), 0, samples, nullptr, progress)) return stopped;
                    return Status::Ok();
                },
                [&](const ZeroRun& zeros) {
                    for (std::int64_t left = zeros.samples; left > 0 && !writer.failed();) {
                        const std::int64_t take = std::min<std::int64_t>(left, kWorkBufferSamples);
                        writer.AppendZeros(take);
                        left -= take;
                        if (!progress.Advance(take)) return stopped;
                    }
                    return Status::Ok();
                },
                [&](const TransformedRange& range) {
                    if (!inSource(range.span)) return outside;
                    buffer.resize(kWorkBufferSamples);
                    const Status read = ReadSampleSpan(
                        source.fd.get(), range.span, buffer, source.path,
                        [&](std::int16_t* samples, std::size_t count, std::int64_t index) {
                            range.transform(samples, count, index, range.span.size());
                            writer.Append(samples, count);
                            return !writer.failed() && progress.Advance(static_cast<std::int64_t>(count));
                        });
                    if (read && progress.stopRequested()) return stopped;
                    return read;
                },
            },
            segment);
        if (!s) return s;
    }
    return Status::Ok();
}

// Opens `writer` on `target` and streams the list into it, finished but not yet renamed.
Status WriteFinished(const SourceVersion& source, const AudioInfo& info, const EditList& segments,
                     const std::filesystem::path& target, bool withPeaks, PcmFileWriter& writer,
                     EditProgress& progress) {
    if (Status s = writer.Open(target, info.channels, withPeaks); !s) return s;
    if (Status s = StreamSegments(source, info, segments, writer, progress); !s) {
        writer.Abandon();
        return s;
    }
    return writer.Finish();
}

// Every file is written: the last report, then the last look at the stop request before
// anything is renamed into place.
bool StoppedBeforeCommit(EditProgress& progress, PcmFileWriter& a, PcmFileWriter& b) {
    progress.Finish();
    if (!progress.stopRequested()) return false;
    a.Abandon();
    b.Abandon();
    return true;
}

Status CheckSession(const AudioManage& session) {
    if (!session.hasFile() || session.info().channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "no file is open");
    }
    return Status::Ok();
}

// One attempt at WriteVersion; `outOfSpace` tells whether it failed for a full disk.
Status WriteVersionOnce(AudioManage& session, EditProgress& progress, const EditList& segments,
                        const EditList* clipboard, bool& outOfSpace) {
    const AudioInfo& info = session.info();
    SourceVersion source;
    if (Status s = source.Open(session); !s) return s;

    PcmFileWriter clip;
    PcmFileWriter version;
    auto failed = [&](Status s) {
        outOfSpace = clip.outOfSpace() || version.outOfSpace();
        return s;
    };
    progress.ExpectMore(ListSamples(info, segments) + (clipboard ? ListSamples(info, *clipboard) : 0));
    if (clipboard) {
        if (Status s = WriteFinished(source, info, *clipboard, session.ClipboardPath(), false, clip, progress); !s) {
            return failed(s);
        }
    }
    if (Status s = WriteFinished(source, info, segments, session.NextVersionPath(), true, version, progress); !s) {
        return failed(s);
    }
    if (StoppedBeforeCommit(progress, clip, version)) return EditProgress::Stopped();
    if (!clipboard) return failed(session.CommitVersion(version));

    // Both files are complete; the clipboard goes into place first, and its old content comes
    // back unless the version follows, so a failed cut leaves the clipboard as it was.
    KeptOriginal oldClipboard;
    if (Status s = oldClipboard.Keep(session.ClipboardPath()); !s) return s;
    if (Status s = clip.Commit(); !s) return failed(s);
    if (Status s = session.CommitVersion(version); !s) return failed(s);
    oldClipboard.Release();
    return Status::Ok();
}

}  // namespace

Status WriteVersion(AudioManage& session, EditProgress& progress, const EditList& segments,
                    const EditList* clipboard) {
    if (Status s = CheckSession(session); !s) return s;
    bool outOfSpace = false;
    Status status = WriteVersionOnce(session, progress, segments, clipboard, outOfSpace);
    if (status || !outOfSpace || session.historyIndex() + 1 >= session.versionCount()) return status;
    // The redo versions may be what fills the disk, and this edit discards them anyway.
    session.DiscardRedoVersions();
    return WriteVersionOnce(session, progress, segments, clipboard, outOfSpace);
}

Status WriteClipboard(AudioManage& session, EditProgress& progress, const EditList& segments) {
    if (Status s = CheckSession(session); !s) return s;
    SourceVersion source;
    if (Status s = source.Open(session); !s) return s;
    progress.ExpectMore(ListSamples(session.info(), segments));
    PcmFileWriter clip;
    if (Status s = WriteFinished(source, session.info(), segments, session.ClipboardPath(), false, clip, progress); !s) {
        return s;
    }
    PcmFileWriter none;
    if (StoppedBeforeCommit(progress, clip, none)) return EditProgress::Stopped();
    if (Status s = clip.Commit(); !s) return s;
    session.UpdateJournal();
    return Status::Ok();
}

}  // namespace vt
