/*
 * Opens a media file and readies a decoder for its first audio stream. Open or OpenAgain obtains a
 * descriptor, and OpenContainer then builds the chain on it: an I/O context calling ReadPacket and
 * Seek, a demuxer reading through that, and a decoder set up from the chosen stream. The callbacks
 * share the position and the last read error with the object, so failures can be told apart by
 * cause. The accessors that go through the decoder need a successful open first.
 */
#include "codec/MediaInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "base/ErrorText.h"
#include "base/RegularFile.h"
#include "codec/WorkingRate.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace vt {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// A few crafted bytes can make a demuxer ask for gigabytes (a block size read from the file);
// no audio file needs a single allocation this large.
constexpr std::size_t kMaxFfmpegAllocation = 256u * 1024 * 1024;

// Demuxers that open further files (playlists, concat scripts, image sequences) call this;
// the editor only ever reads the file the user chose.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

MediaInput::~MediaInput() {
    // The decoder and the demuxer go before the I/O context they read through.
    decoder_.reset();
    format_.reset();
    io_.reset();
}

// FFmpeg's read callback. A short read is fine, as FFmpeg calls again for more. The end of the
// file must be reported as AVERROR_EOF, not as 0.
int MediaInput::ReadPacket(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    for (;;) {
        const ssize_t n = ::pread(self->fd_.get(), buf, static_cast<std::size_t>(size), self->position_);
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept because the demuxer may return a different error of its own; ReadFailure looks
            // here first.
            self->readError_ = errno;
            return AVERROR(errno);
        }
        if (n == 0) return AVERROR_EOF;
        self->position_ += n;
        self->bytesRead_ += n;
        return static_cast<int>(n);
    }
}

std::int64_t MediaInput::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MediaInput*>(opaque);
    // FFmpeg is asking for the size, not for a move, so the position stays as it was.
    if (whence & AVSEEK_SIZE) return self->fileSize_;
    std::int64_t pos = offset;
    // AVSEEK_FORCE is only a hint that may be combined with whence; it is masked off so the plain
    // cases still match.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: pos += self->position_; break;
        case SEEK_END: pos += self->fileSize_; break;
        default: return AVERROR(EINVAL);
    }
    if (pos < 0) return AVERROR(EINVAL);
    // No system call is needed, since pread takes its offset from position_. A position past the
    // end is accepted, and the next read there reports the end of the file.
    self->position_ = pos;
    // Progress follows the position, so a jump back lowers it: seeking to 1,000 after reading
    // 5,000 bytes reports 1,000.
    self->bytesRead_ = pos;
    return pos;
}

Status MediaInput::ReadFailure(const std::filesystem::path& path, int avError) const {
    // Our own read failing is the disk's fault, not the file's; so is memory running out.
    if (readError_ != 0) return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", path, ErrnoText(readError_)));
    if (avError == AVERROR(ENOMEM)) return Status::Fail(ErrorKind::OutOfMemory, CannotMessage("read", path, "out of memory"));
    // FFmpeg's own text ("Invalid argument") says nothing of the cause: the file's content.
    return Status::Fail(ErrorKind::NotDecodable,
                        path.string() + " is not audio that FFmpeg can read (" + AvErrorText(avError) + ")");
}

Status MediaInput::Open(const std::filesystem::path& path) {
    static std::once_flag allocationCap;
    // The cap applies to the whole process, so setting it once is enough; it has to be in place
    // before the first demuxer allocates.
    std::call_once(allocationCap, [] { av_max_alloc(kMaxFfmpegAllocation); });
    struct stat st {};
    if (Status s = OpenRegularFile(path, fd_, 0, &st); !s) return s;
    fileSize_ = st.st_size;
    modified_ = st.st_mtim;
    if (fileSize_ == 0) return Status::Fail(ErrorKind::NotDecodable, path.string() + " is empty");
    return OpenContainer(path);
}

Status MediaInput::OpenAgain(const MediaInput& first) {
    // A duplicated descriptor shares the kernel's file offset with the first. That does not matter
    // here, because each object reads with pread at its own position_.
    fd_ = UniqueFd(::fcntl(first.fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (!fd_.valid()) return Status::Fail(ErrorKind::OpenFailed, CannotMessage("open", first.path_, ErrnoText()));
    // Size and time are copied rather than read afresh, so CheckUnchanged compares with the moment
    // the first object opened the file.
    fileSize_ = first.fileSize_;
    modified_ = first.modified_;
    return OpenContainer(first.path_);
}

Status MediaInput::OpenContainer(const std::filesystem::path& path) {
    path_ = path;
    const std::string name = path.string();
    // Must come from av_malloc, because FFmpeg may free or replace this buffer itself.
    auto* ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!ioBuffer) return Status::Fail(ErrorKind::OutOfMemory, CannotMessage("open", path, "out of memory"));
    // The context keeps `this` for its callbacks, so the object must stay at one address while it
    // is open. The 0 makes the context read-only, so there is no write callback.
    io_.reset(avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &MediaInput::ReadPacket, nullptr,
                                 &MediaInput::Seek));
    if (!io_) {
        // No context took ownership of the buffer, so it is freed by hand.
        av_free(ioBuffer);
        return Status::Fail(ErrorKind::OutOfMemory, CannotMessage("open", path, "out of memory"));
    }

    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return Status::Fail(ErrorKind::OutOfMemory, CannotMessage("open", path, "out of memory"));
    ctx->pb = io_.get();
    // Tells FFmpeg the I/O context belongs to the caller, so closing the demuxer leaves it for io_
    // to free.
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->io_open = &RefuseNestedOpen;
    AVDictionary* options = nullptr;
    // Belt and braces: no protocol may be used by anything the demuxer opens on its own.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // Data comes through pb; the name serves only as a hint for guessing the format.
    const int openResult = avformat_open_input(&ctx, name.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (openResult < 0) {  // avformat_open_input frees the context on failure
        return ReadFailure(path, openResult);
    }
    // Ownership is taken only now: on failure the context is already freed, and holding it earlier
    // would free it twice.
    format_.reset(ctx);

    // Some containers do not state the audio parameters in their header, so FFmpeg reads packets
    // ahead to find them before a stream is chosen.
    if (const int r = avformat_find_stream_info(ctx, nullptr); r < 0) {
        return ReadFailure(path, r);
    }
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex_ = static_cast<int>(i);
            break;
        }
    }
    if (streamIndex_ < 0) return Status::Fail(ErrorKind::NoAudio, name + " has no audio stream");
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        // Lets the demuxer drop packets of video and further audio streams instead of returning
        // them.
        if (static_cast<int>(i) != streamIndex_) ctx->streams[i]->discard = AVDISCARD_ALL;
    }

    const AVCodecParameters* par = ctx->streams[streamIndex_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) return Status::Fail(ErrorKind::NotDecodable, "no decoder for the audio of " + name);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), par) < 0) {
        return Status::Fail(ErrorKind::NotDecodable, "cannot set up the decoder for " + name);
    }
    if (const int r = avcodec_open2(decoder_.get(), codec, nullptr); r < 0) {
        return Status::Fail(ErrorKind::NotDecodable, "cannot open the decoder for " + name + ": " + AvErrorText(r));
    }
    // Checked after the decoder is opened, since the decoder can correct the channels and rate the
    // container declared.
    if (channels() > kMaxInputChannels) {
        return Status::Fail(ErrorKind::TooManyChannels, name + " has " + std::to_string(channels()) +
                                                            " channels; at most " + std::to_string(kMaxInputChannels) +
                                                            " are supported");
    }
    if (channels() <= 0 || sampleRate() <= 0) {
        return Status::Fail(ErrorKind::NotDecodable, name + " has no usable audio format");
    }
    if (!IsWorkingRate(sampleRate())) {
        return Status::Fail(ErrorKind::UnsupportedRate, name + " has a sample rate of " + std::to_string(sampleRate()) +
                                                            " Hz; rates from " + std::to_string(kMinWorkingRate) +
                                                            " to " + std::to_string(kMaxWorkingRate) +
                                                            " Hz are supported");
    }
    return Status::Ok();
}

Status MediaInput::CheckUnchanged() const {
    struct stat st {};
    // Asks the open descriptor, not the path, so renaming the file or putting another in its place
    // is not mistaken for a change of content.
    if (::fstat(fd_.get(), &st) != 0) return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", path_, ErrnoText()));
    if (st.st_size != fileSize_ || st.st_mtim.tv_sec != modified_.tv_sec || st.st_mtim.tv_nsec != modified_.tv_nsec) {
        return Status::Fail(ErrorKind::SourceChanged, path_.string() + " changed while it was read; nothing was imported");
    }
    return Status::Ok();
}

double MediaInput::durationSeconds() const {
    // The unknown marker, zero and negative durations all become -1, so callers need only test the
    // sign. Otherwise the units are millionths of a second: 2,500,000 gives 2.5.
    if (!format_ || format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) return -1.0;
    return static_cast<double>(format_->duration) / AV_TIME_BASE;
}

}  // namespace vt
