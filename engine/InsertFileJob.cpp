#include "engine/InsertFileJob.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/ErrorText.h"
#include "base/RegularFile.h"
#include "base/UniqueFd.h"
#include "base/WriteFaults.h"
#include "codec/FileTypes.h"
#include "codec/PcmConvert.h"
#include "engine/AudioManage.h"
#include "engine/PeakSummary.h"

namespace vt {

namespace {

Status CannotCreate(const std::filesystem::path& path) {
    return Status::Fail(ErrorKind::WriteFailed, CannotMessage("create", path, ErrnoText()));
}

// Where the file is decoded before it becomes the insert file.
std::filesystem::path DecodedInsertPath(const AudioManage& session) { return session.workFolder() / "insert1.pcm"; }

}  // namespace

Status PrepareInsertFile(const std::filesystem::path& file, const std::filesystem::path& insertPath,
                         const std::filesystem::path& decodedPath, int rate, int channels, const JobControl& control) try {
    // A file left by an earlier insert must not be spliced if this one fails.
    ::unlink(insertPath.c_str());
    if (!IsSupportedFileType(file.string())) {
        return Status::Fail(ErrorKind::Unsupported, file.string() + " is not a supported file type");
    }
    // The insert file's name only ever holds audio in the working format: the file is decoded
    // under a name of its own, so a crash during the conversion cannot leave audio at the
    // file's own rate where a later insert would splice it.
    const DecodeResult decoded = AudioCodec().Decode(file, decodedPath, control);
    if (!decoded.status) return decoded.status;
    // A stop from the decode's last report (done == total) or during the conversion leaves no
    // file for the splice.
    const auto stopped = [&] {
        ::unlink(decodedPath.c_str());
        ::unlink(PeakPathFor(decodedPath).c_str());
        ::unlink(insertPath.c_str());
        return Status::Fail(ErrorKind::Cancelled, "preparing " + file.string() + " was stopped");
    };
    if (control.stopRequested()) return stopped();
    // The insert file is spliced whole; it needs no summary of its own.
    ::unlink(PeakPathFor(decodedPath).c_str());
    if (decoded.sampleRate == rate && decoded.channels == channels) {
        if (write_faults::RenameShouldFail() || std::rename(decodedPath.c_str(), insertPath.c_str()) != 0) {
            Status failed = CannotCreate(insertPath);
            ::unlink(decodedPath.c_str());
            return failed;
        }
        return Status::Ok();
    }
    // Converted from an open descriptor whose name is gone at once, so a crash from here on
    // leaves nothing of the decoded file behind.
    UniqueFd decodedFile;
    if (Status failed = OpenRegularFile(decodedPath, decodedFile); !failed) {
        ::unlink(decodedPath.c_str());
        return failed;
    }
    ::unlink(decodedPath.c_str());
    const std::filesystem::path decodedByDescriptor = "/proc/self/fd/" + std::to_string(decodedFile.get());
    const Status converted =
        ConvertPcmFile(decodedByDescriptor, {decoded.sampleRate, decoded.channels}, insertPath, {rate, channels}, control.stop);
    if (converted.kind() == ErrorKind::Cancelled || (converted && control.stopRequested())) return stopped();
    return converted;
} catch (const std::exception& e) {
    ::unlink(insertPath.c_str());
    ::unlink(decodedPath.c_str());
    return FailedByException(ErrorKind::NotDecodable, CannotMessage("prepare", file, ""), e);
}

Status PrepareInsertFile(const AudioManage& session, const std::filesystem::path& file, const JobControl& control) {
    return PrepareInsertFile(file, session.InsertPath(), DecodedInsertPath(session), session.info().sampleRate,
                             session.info().channels, control);
}

}  // namespace vt
