#include "codec/PcmConvert.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/ErrorText.h"
#include "base/FileHelpers.h"
#include "base/RegularFile.h"
#include "base/TempWriteFile.h"
#include "base/UniqueFd.h"
#include "codec/FfmpegPtr.h"
#include "codec/WorkingRate.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace vt {

namespace {

// Bytes of input read per step; one step's output stays near this size too.
constexpr std::int64_t kBlockBytes = 2'097'152;

bool IsUsable(const PcmFormat& format) {
    return IsWorkingRate(format.rate) && format.channels > 0;
}

int BytesPerFrame(const PcmFormat& format) {
    return kWorkingBytesPerSample * format.channels;
}

// Input frames converted per step: a block of input, fewer when the rate goes up so that the
// step's output is about a block as well; at least one frame. Bounded by sizes, not by rates.
std::int64_t FramesPerStep(const PcmFormat& in, const PcmFormat& out) {
    const std::int64_t byInput = kBlockBytes / BytesPerFrame(in);
    const std::int64_t byOutput = kBlockBytes / BytesPerFrame(out) * in.rate / out.rate;
    return std::max<std::int64_t>(1, std::min(byInput, byOutput));
}

bool SameFormat(const PcmFormat& a, const PcmFormat& b) {
    return a.rate == b.rate && a.channels == b.channels;
}

SwrContextPtr MakeConverter(const PcmFormat& in, const PcmFormat& out) {
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, in.channels);
    av_channel_layout_default(&outLayout, out.channels);
    SwrContext* raw = nullptr;
    const int r = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, out.rate, &inLayout, AV_SAMPLE_FMT_S16,
                                      in.rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    SwrContextPtr swr(raw);
    if (r < 0 || !swr || swr_init(swr.get()) < 0) return nullptr;
    return swr;
}

// Streams the input through the converter into `out`. A failed write is left for the
// commit to report.
Status ConvertStream(int inFd, SwrContext* swr, const PcmFormat& in, const PcmFormat& outFormat,
                     TempWriteFile& out, const std::stop_token& stop) {
    const auto inFrameBytes = static_cast<std::size_t>(BytesPerFrame(in));
    const auto outFrameBytes = static_cast<std::size_t>(BytesPerFrame(outFormat));
    std::vector<std::uint8_t> inBlock(inFrameBytes * static_cast<std::size_t>(FramesPerStep(in, outFormat)));
    std::vector<std::uint8_t> outBlock;

    // Converts `frames` input frames (none to drain) and writes what comes out.
    auto convert = [&](const std::uint8_t* input, int frames) -> int {
        const int capacity = swr_get_out_samples(swr, frames);
        if (capacity < 0) return -1;
        if (capacity == 0) return 0;
        outBlock.resize(static_cast<std::size_t>(capacity) * outFrameBytes);
        std::uint8_t* outPlane = outBlock.data();
        const std::uint8_t* inPlane = input;
        const int produced = swr_convert(swr, &outPlane, capacity, input ? &inPlane : nullptr, frames);
        if (produced < 0) return -1;
        if (!out.Write(outBlock.data(), static_cast<std::size_t>(produced) * outFrameBytes)) return -1;
        return produced;
    };

    const Status convertFailed = Status::Fail(ErrorKind::NotDecodable, "the sample converter failed");
    for (;;) {
        if (stop.stop_requested()) return Status::Fail(ErrorKind::Cancelled, "the conversion was stopped");
        const std::int64_t got = ReadFully(inFd, inBlock.data(), inBlock.size());
        if (got < 0) {
            return Status::Fail(ErrorKind::ReadFailed, std::string("cannot read the input: ") + std::strerror(errno));
        }
        // A partial frame can only be the input's last bytes; it is dropped.
        const auto frames = static_cast<int>(static_cast<std::size_t>(got) / inFrameBytes);
        if (frames > 0 && convert(inBlock.data(), frames) < 0) return out.failed() ? Status::Ok() : convertFailed;
        if (static_cast<std::size_t>(got) < inBlock.size()) break;
    }
    // The converter holds the last samples back for its filter; flush them out.
    for (;;) {
        const int produced = convert(nullptr, 0);
        if (produced < 0) return out.failed() ? Status::Ok() : convertFailed;
        if (produced == 0) return Status::Ok();
    }
}

}  // namespace

Status ConvertPcmFile(const std::filesystem::path& input, const PcmFormat& inputFormat,
                      const std::filesystem::path& output, const PcmFormat& outputFormat,
                      const std::stop_token& stop) try {
    if (!IsUsable(inputFormat) || !IsUsable(outputFormat)) {
        return Status::Fail(ErrorKind::InvalidArgument, "cannot convert between these sample formats");
    }
    UniqueFd in;
    struct stat st {};
    if (Status s = OpenRegularFile(input, in, 0, &st); !s) return s;
    const auto inputBytes = static_cast<std::int64_t>(st.st_size);

    TempWriteFile out;
    if (Status s = out.Open(output); !s) return s;

    if (SameFormat(inputFormat, outputFormat)) {
        const std::int64_t frameBytes = BytesPerFrame(inputFormat);
        if (!CopyRange(in.get(), 0, inputBytes - inputBytes % frameBytes, out.fd())) out.MarkFailed();
        return out.Commit();
    }

    SwrContextPtr swr = MakeConverter(inputFormat, outputFormat);
    if (!swr) {
        return Status::Fail(ErrorKind::InvalidArgument,
                            "cannot convert " + std::to_string(inputFormat.channels) + " channels at " +
                                std::to_string(inputFormat.rate) + " Hz to " + std::to_string(outputFormat.channels) +
                                " channels at " + std::to_string(outputFormat.rate) + " Hz");
    }
    if (Status s = ConvertStream(in.get(), swr.get(), inputFormat, outputFormat, out, stop); !s) {
        out.Abandon();
        return Status::Fail(s.kind(), s.message() + " (" + input.string() + ")");
    }
    return out.Commit();
} catch (const std::exception& e) {
    // The output's temporary file went with the stack.
    return FailedByException(ErrorKind::NotDecodable, CannotMessage("convert", input, ""), e);
}

}  // namespace vt
