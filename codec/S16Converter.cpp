/*
 * Passes packed 16-bit frames straight through and runs the others through one resampler context,
 * kept between calls and rebuilt when the sample format changes.
 */
#include "codec/S16Converter.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace vt {

const std::int16_t* S16Converter::Convert(const AVFrame& frame, int channels) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    // Points into the frame's own buffer, so it lasts only as long as the frame's data.
    if (format == AV_SAMPLE_FMT_S16) return reinterpret_cast<const std::int16_t*>(frame.data[0]);
    if (!swr_ || format != inputFormat_) {
        if (!Configure(format, channels, frame.sample_rate)) return nullptr;
    }
    output_.resize(static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
    auto* out = reinterpret_cast<std::uint8_t*>(output_.data());
    const int produced = swr_convert(swr_.get(), &out, frame.nb_samples,
                                     const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    // With equal rates 1152 samples per channel in must give 1152 out; fewer would leave stale or
    // zero samples at the end of output_.
    if (produced != frame.nb_samples) return nullptr;
    return output_.data();
}

bool S16Converter::Configure(AVSampleFormat format, int channels, int rate) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    SwrContext* raw = nullptr;
    const int r = swr_alloc_set_opts2(&raw, &layout, AV_SAMPLE_FMT_S16, rate, &layout, format, rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    swr_.reset(raw);
    if (r < 0 || swr_init(swr_.get()) < 0) {
        // Without a context the next Convert configures again instead of using one that failed to
        // initialise.
        swr_.reset();
        return false;
    }
    inputFormat_ = format;
    return true;
}

}  // namespace vt
