/*
 * Connects FFmpeg's buffered output to a temporary file through two callbacks that get this object
 * back as their opaque pointer. Muxed bytes gather in the buffer and reach WritePacket when it
 * fills or is flushed; the first failure stays in writeErrno_. Open has to succeed first, and both
 * commits go through Flush, which abandons the file on an error before it can be placed.
 */
#include "codec/AvioTempFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/ErrorText.h"

namespace vt {

namespace {
constexpr int kIoBufferBytes = 65536;
}

Status AvioTempFile::Open(const std::filesystem::path& target) {
    if (Status s = file_.Open(target); !s) return s;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (buffer) io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &WritePacket, &Seek));
    if (!io_) {
        av_free(buffer);
        file_.Abandon();
        return Status::Fail(ErrorKind::OutOfMemory, "out of memory opening " + target.string());
    }
    return Status::Ok();
}

int AvioTempFile::WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* self = static_cast<AvioTempFile*>(opaque);
    // After one failed write the same error answers later calls, so no block lands behind a gap.
    if (self->writeErrno_ != 0) return AVERROR(self->writeErrno_);
    if (!self->file_.Write(data, static_cast<std::size_t>(size))) {
        self->writeErrno_ = errno != 0 ? errno : EIO;
        return AVERROR(self->writeErrno_);
    }
    return size;
}

std::int64_t AvioTempFile::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<AvioTempFile*>(opaque);
    const int fd = self->file_.fd();
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return AVERROR(errno);
        return static_cast<std::int64_t>(st.st_size);
    }
    // AVSEEK_FORCE is FFmpeg's own flag; lseek would reject a whence that still carried it.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

Status AvioTempFile::WriteError() const {
    return Status::Fail(ErrorKind::WriteFailed,
                        CannotMessage("write", file_.target(), ErrnoText(writeErrno_ ? writeErrno_ : EIO)));
}

Status AvioTempFile::Flush() {
    if (!io_) return Status::Fail(ErrorKind::WriteFailed, "nothing to write to " + file_.target().string());
    // avio_flush returns nothing, so a failed last write shows only in the state checked next.
    avio_flush(io_.get());
    if (writeFailed() || io_->error < 0 || file_.failed()) {
        // AVERROR negates errno, so an error of -28 is kept as 28, and writeFailed() holds from
        // then on.
        if (writeErrno_ == 0) writeErrno_ = io_->error < 0 ? AVUNERROR(io_->error) : EIO;
        file_.Abandon();
        return WriteError();
    }
    return Status::Ok();
}

Status AvioTempFile::Commit() {
    if (Status s = Flush(); !s) return s;
    return file_.Commit();
}

Status AvioTempFile::CommitWithoutReplacing(const std::function<std::filesystem::path(int)>& nameFor,
                                            std::filesystem::path& placedAt) {
    if (Status s = Flush(); !s) return s;
    return file_.CommitWithoutReplacing(nameFor, placedAt);
}

}  // namespace vt
