/*
 * Wraps FFmpeg's C objects in unique_ptr types whose deleters call the matching free function, so
 * early returns release them. The deleters take the pointer by value; where FFmpeg wants a pointer
 * to a pointer, it clears only that local copy.
 */
#pragma once
// Owning pointers for FFmpeg objects, each released by its own free call.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <string>

namespace vt {

// For contexts opened by avformat_open_input: closing also shuts down the demuxer, which merely
// freeing the context would not do.
struct AvFormatInputDeleter {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
// Frees the muxer context only; an I/O context it writes through has to be closed separately.
struct AvFormatOutputDeleter {
    void operator()(AVFormatContext* ctx) const { avformat_free_context(ctx); }
};
struct AvCodecContextDeleter {
    void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct AvFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct AvPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct AvAudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct AvIoContextDeleter {
    void operator()(AVIOContext* io) const {
        // avio_context_free leaves the buffer alone. It is read from the context because FFmpeg
        // may have replaced the one originally passed in.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

using AvFormatInputPtr = std::unique_ptr<AVFormatContext, AvFormatInputDeleter>;
using AvFormatOutputPtr = std::unique_ptr<AVFormatContext, AvFormatOutputDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AvIoContextPtr = std::unique_ptr<AVIOContext, AvIoContextDeleter>;
using AvAudioFifoPtr = std::unique_ptr<AVAudioFifo, AvAudioFifoDeleter>;

// FFmpeg's text for an error code.
inline std::string AvErrorText(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

}  // namespace vt
