#pragma once
// Opens one media file for decoding its first audio stream. FFmpeg reads only that file:
// the file is opened here and handed to FFmpeg as our own I/O, and every nested open a
// demuxer attempts (playlists, concat scripts, references) is refused, so a crafted file
// reaches neither the network nor any other local file.

#include <time.h>

#include <cstdint>
#include <filesystem>

#include "base/Status.h"
#include "base/UniqueFd.h"
#include "codec/FfmpegPtr.h"

namespace vt {

// The most channels the editor works with.
inline constexpr int kMaxInputChannels = 8;

class MediaInput {
public:
    MediaInput() = default;
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;
    ~MediaInput();

    // Opens the container, picks the first audio stream and opens its decoder. A stream with
    // more than kMaxInputChannels channels or a rate outside the working range is refused.
    Status Open(const std::filesystem::path& path);
    // Opens the file `first` has open once more, through a descriptor of its own with its own
    // reading position, so another thread can read it beside `first` (the same file even if
    // its name changed meanwhile).
    Status OpenAgain(const MediaInput& first);

    AVFormatContext* format() const { return format_.get(); }
    AVCodecContext* decoder() const { return decoder_.get(); }
    int streamIndex() const { return streamIndex_; }
    int sampleRate() const { return decoder_->sample_rate; }
    int channels() const { return decoder_->ch_layout.nb_channels; }

    // Container duration in seconds, or a negative value when unknown.
    double durationSeconds() const;
    // SourceChanged when the file's size or modification time is no longer what it was when
    // it was opened (it was written or cut short while being read).
    Status CheckUnchanged() const;
    // Bytes of the file read so far and its size, for progress when the duration is unknown.
    std::int64_t bytesRead() const { return bytesRead_; }
    std::int64_t fileSize() const { return fileSize_; }

private:
    static int ReadPacket(void* opaque, std::uint8_t* buf, int size);
    // The failure of the demuxer's open or probe, by its cause.
    Status ReadFailure(const std::filesystem::path& path, int avError) const;
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
    // Sets up the demuxer and the decoder over fd_.
    Status OpenContainer(const std::filesystem::path& path);

    UniqueFd fd_;
    std::filesystem::path path_;
    std::int64_t position_ = 0;  // where the next read starts (reads use pread)
    std::int64_t fileSize_ = 0;
    timespec modified_{};  // the file's modification time when it was opened
    std::int64_t bytesRead_ = 0;
    AvIoContextPtr io_;
    AvFormatInputPtr format_;
    AvCodecContextPtr decoder_;
    int streamIndex_ = -1;
    int readError_ = 0;  // errno of the last read of the file that failed
};

}  // namespace vt
