#include "engine/InsertFileJob.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codec/FileTypes.h"
#include "codec/PcmConvert.h"
#include "engine/AudioManage.h"
#include "engine/PeakSummary.h"

namespace vt {

Status PrepareInsertFile(AudioCodec& codec, const std::filesystem::path& file, const std::filesystem::path& insertPath,
                         const std::filesystem::path& convertedPath, int rate, int channels) try {
    // A file left by an earlier insert must not be spliced if this one fails.
    ::unlink(insertPath.c_str());
    if (!IsSupportedFileType(file.string())) {
        return Status::Fail(ErrorKind::Unsupported, file.string() + " is not a supported file type");
    }
    const DecodeResult decoded = codec.Decode(file, insertPath, true);
    if (!decoded.status) return decoded.status;
    // The insert file is spliced whole; it needs no summary of its own.
    ::unlink(PeakPathFor(insertPath).c_str());
    if (decoded.sampleRate == rate && decoded.channels == channels) return Status::Ok();

    Status converted = ConvertPcmFile(insertPath, {decoded.sampleRate, decoded.channels, AV_SAMPLE_FMT_S16},
                                      convertedPath, {rate, channels, AV_SAMPLE_FMT_S16});
    if (converted && std::rename(convertedPath.c_str(), insertPath.c_str()) != 0) {
        converted = Status::Fail(ErrorKind::WriteFailed,
                                 "cannot create " + insertPath.string() + ": " + std::strerror(errno));
        ::unlink(convertedPath.c_str());
    }
    if (!converted) ::unlink(insertPath.c_str());
    return converted;
} catch (const std::exception& e) {
    ::unlink(insertPath.c_str());
    ::unlink(convertedPath.c_str());
    return FailedByException(ErrorKind::NotDecodable, "cannot prepare " + file.string(), e);
}

void InsertFileJob::Start(const AudioManage& session, std::filesystem::path file, IProgressHandler* progress,
                          DoneCallback done) {
    Join();
    codec_.running.store(true);
    codec_.progress.store(progress);
    const int rate = session.info().sampleRate;
    const int channels = session.info().channels;
    thread_ = std::thread([this, file = std::move(file), insertPath = session.InsertPath(),
                           convertedPath = session.workFolder() / "insert1.pcm", rate, channels,
                           done = std::move(done)] {
        const Status status = PrepareInsertFile(codec_, file, insertPath, convertedPath, rate, channels);
        if (done) done(status);
    });
}

}  // namespace vt
