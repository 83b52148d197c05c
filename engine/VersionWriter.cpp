#include "engine/VersionWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/KeptOriginal.h"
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
    std::vector<std::uint16_t> peaks;

    Status Open(const AudioManage& session) {
        path = session.GetCurrentVersionPath();
        fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", path, ErrnoText()));
        samples = GetFileSize64(path) / kSampleBytes;
        peaks = ReadPeakFile(path);
        if (static_cast<std::int64_t>(peaks.size()) != PeakBlockCount(samples, session.info().channels)) peaks.clear();
        return Status::Ok();
    }
};

// Streams the list into `writer`. A failed write stops the stream and is reported when the
// writer finishes; a missing or short input is reported here.
Status StreamSegments(const SourceVersion& source, const AudioInfo& info, const EditList& segments,
                      PcmFileWriter& writer) {
    std::vector<std::int16_t> buffer;  // allocated by the first transformed range
    const std::vector<std::uint16_t>* sourcePeaks = source.peaks.empty() ? nullptr : &source.peaks;
    auto inSource = [&](const SampleSpan& span) {
        return span.start >= 0 && span.start <= span.end && span.end <= source.samples;
    };
    const Status outside = Status::Fail(ErrorKind::InvalidArgument, "the edit reaches past the end of the audio");

    for (const EditSegment& segment : segments) {
        if (writer.failed()) break;
        Status s = std::visit(
            Overloaded{
                [&](const CurrentRange& range) {
                    if (!inSource(range.span)) return outside;
                    writer.AppendCopy(source.fd.get(), range.span.start, range.span.size(), sourcePeaks);
                    return Status::Ok();
                },
                [&](const WholeFile& file) {
                    UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
                    if (!fd.valid()) {
                        return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", file.path, ErrnoText()));
                    }
                    // Files of the working format hold whole frames; a stray partial one is dropped.
                    writer.AppendCopy(fd.get(), 0, info.WholeFrames(GetFileSize64(file.path) / kSampleBytes), nullptr);
                    return Status::Ok();
                },
                [&](const ZeroRun& zeros) {
                    writer.AppendZeros(zeros.samples);
                    return Status::Ok();
                },
                [&](const TransformedRange& range) {
                    if (!inSource(range.span)) return outside;
                    buffer.resize(kWorkBufferSamples);
                    return ReadSampleSpan(source.fd.get(), range.span, buffer, source.path,
                                          [&](std::int16_t* samples, std::size_t count, std::int64_t index) {
                                              range.transform(samples, count, index, range.span.size());
                                              writer.Append(samples, count);
                                              return !writer.failed();
                                          });
                },
            },
            segment);
        if (!s) return s;
    }
    return Status::Ok();
}

// Opens `writer` on `target` and streams the list into it, finished but not yet renamed.
Status WriteFinished(const SourceVersion& source, const AudioInfo& info, const EditList& segments,
                     const std::filesystem::path& target, bool withPeaks, PcmFileWriter& writer) {
    if (Status s = writer.Open(target, info.channels, withPeaks); !s) return s;
    if (Status s = StreamSegments(source, info, segments, writer); !s) {
        writer.Abandon();
        return s;
    }
    return writer.Finish();
}

Status CheckSession(const AudioManage& session) {
    if (!session.hasFile() || session.info().channels <= 0) {
        return Status::Fail(ErrorKind::InvalidArgument, "no file is open");
    }
    return Status::Ok();
}

// One attempt at WriteVersion; `outOfSpace` tells whether it failed for a full disk.
Status WriteVersionOnce(AudioManage& session, const EditList& segments, const EditList* clipboard, bool& outOfSpace) {
    const AudioInfo& info = session.info();
    SourceVersion source;
    if (Status s = source.Open(session); !s) return s;

    PcmFileWriter clip;
    PcmFileWriter version;
    auto failed = [&](Status s) {
        outOfSpace = clip.outOfSpace() || version.outOfSpace();
        return s;
    };
    if (clipboard) {
        if (Status s = WriteFinished(source, info, *clipboard, session.ClipboardPath(), false, clip); !s) {
            return failed(s);
        }
    }
    if (Status s = WriteFinished(source, info, segments, session.NextVersionPath(), true, version); !s) {
        return failed(s);
    }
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

Status WriteVersion(AudioManage& session, const EditList& segments, const EditList* clipboard) {
    if (Status s = CheckSession(session); !s) return s;
    bool outOfSpace = false;
    Status status = WriteVersionOnce(session, segments, clipboard, outOfSpace);
    if (status || !outOfSpace || session.historyIndex() + 1 >= session.versionCount()) return status;
    // The redo versions may be what fills the disk, and this edit discards them anyway.
    session.DiscardRedoVersions();
    return WriteVersionOnce(session, segments, clipboard, outOfSpace);
}

Status WriteClipboard(AudioManage& session, const EditList& segments) {
    if (Status s = CheckSession(session); !s) return s;
    SourceVersion source;
    if (Status s = source.Open(session); !s) return s;
    PcmFileWriter clip;
    if (Status s = WriteFinished(source, session.info(), segments, session.ClipboardPath(), false, clip); !s) {
        return s;
    }
    if (Status s = clip.Commit(); !s) return s;
    session.UpdateJournal();
    return Status::Ok();
}

}  // namespace vt
