// The decoder against its sink, without the engine's writer: what arrives (the ffmpeg tool's
// samples, in whole frames), when the sink is committed (once, after the last sample, and only
// for a decode that succeeded), and where the frame limit ends a decode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "codec/Decoder.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

using Samples = std::vector<std::int16_t>;

// Stands in for the real sink: it keeps what arrives, counts the calls and can fail on request.
// The checks on order and whole frames sit inside the calls, so a breach is reported at the moment
// it happens.
class RecordingSink final : public IPcmSink {
public:
    bool Append(const std::int16_t* samples, std::size_t count) override {
        EXPECT_EQ(commits, 0) << "samples after the commit";
        EXPECT_EQ(count % static_cast<std::size_t>(channels), 0u) << "a partial frame";
        // The count goes up before the comparison, so it is at least 1 and a refuseAppend of 0
        // matches no call. A refused block is not stored.
        if (++appends == refuseAppend) return false;
        received.insert(received.end(), samples, samples + count);
        return true;
    }
    Status Commit() override {
        // Counts attempts, including one that returns a failure; the test relies on this to tell a
        // failed commit from one that was never tried.
        ++commits;
        return commitStatus;
    }

    // Must be set from the opened decoder before decoding. With the initial 1, any count would
    // pass as whole frames.
    int channels = 1;
    int refuseAppend = 0;  // the append that fails, counted from 1; 0: none
    Status commitStatus;
    Samples received;
    int appends = 0;
    int commits = 0;
};

// Notes whether the sink was committed when the decode reported its total.
class TotalReport final : public IProgressHandler {
public:
    // Keeps a reference to the sink and reads its live commit count, so the sink has to outlive
    // this object.
    explicit TotalReport(const RecordingSink& sink) : sink_(sink) {}
    void OnProgress(const std::string&, std::int64_t done, std::int64_t total) override {
        // Progress short of the total is ignored; only the final report is counted and checked for
        // order.
        if (done != total) return;
        ++reports;
        EXPECT_EQ(sink_.commits, 1) << "the total was reported before the commit";
    }
    void OnProgressEx(const std::string&, std::int64_t, std::int64_t) override { ADD_FAILURE() << "encoder report"; }
    int reports = 0;

private:
    const RecordingSink& sink_;
};

// How the received samples compare with the ffmpeg tool's: all equal, equal as far as they go, or
// no frames reported.
enum class Expect { FfmpegSamples, FfmpegPrefix, Nothing };

struct DecodeCase {
    const char* name;
    const char* makeArgs;  // ffmpeg arguments that make the input from a 1.3 s tone
    // The defaults from here on describe a plain decode that succeeds, so a row for another format
    // only needs a name and its arguments.
    std::int64_t frameLimit = 0;
    int refuseAppend = 0;
    bool commitFails = false;
    bool stop = false;
    ErrorKind kind = ErrorKind::None;
    Expect expect = Expect::FfmpegSamples;
};

// The extension in the name decides which container ffmpeg writes. The limited row has 1.3 s at
// 8000 Hz, 10400 mono frames, so a limit of 2000 falls well before the end.
const DecodeCase kCases[] = {
    {"vorbis-stereo.ogg", "-ac 2 -c:a libvorbis"},
    {"mono-22050.mp3", "-ar 22050 -c:a libmp3lame"},
    {"s32-6-channels.flac", "-ac 6 -sample_fmt s32"},
    {"frame-limit.wav", "-ar 8000", 2000, 0, false, false, ErrorKind::None, Expect::FfmpegPrefix},
    {"sink-refuses.wav", "", 0, 2, false, false, ErrorKind::WriteFailed, Expect::Nothing},
    {"commit-fails.wav", "", 0, 0, true, false, ErrorKind::OpenFailed, Expect::Nothing},
    {"stopped.wav", "", 0, 0, false, true, ErrorKind::Cancelled, Expect::Nothing},
};

TEST(DecoderTest, TheSinkGetsTheFfmpegToolsSamplesAndACommitOnlyWhenTheDecodeSucceeds) {
    ScopedTempFolder dir;
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / c.name;
        ASSERT_TRUE(test::Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1.3 " +
                                 std::string(c.makeArgs) + " " + test::ShellQuote(file.string())));
        const Samples expected = test::FfmpegDecode(file);
        ASSERT_FALSE(expected.empty());

        DecodeOptions options;
        options.frameLimit = c.frameLimit;
        Decoder decoder(options);
        ASSERT_TRUE(decoder.Open(file));
        RecordingSink sink;
        sink.channels = decoder.format().channels;
        sink.refuseAppend = c.refuseAppend;
        // The sink accepts all samples here and fails only at the end, so the error must travel
        // from Commit() into the result.
        if (c.commitFails) sink.commitStatus = Status::Fail(ErrorKind::OpenFailed, "cannot rename");
        TotalReport progress(sink);
        std::stop_source stop;
        // Requested before the decode starts, so the outcome does not depend on timing between
        // threads.
        if (c.stop) stop.request_stop();
        const DecodeResult result = decoder.DecodeInto(sink, JobControl{stop.get_token(), &progress});

        EXPECT_EQ(result.status.kind(), c.kind) << result.status.message();
        const bool succeeds = c.kind == ErrorKind::None;
        EXPECT_EQ(progress.reports, succeeds ? 1 : 0);
        // A failing commit still counts as one attempt. After a refused append or a stop there
        // must be none, or an incomplete file would be committed.
        EXPECT_EQ(sink.commits, succeeds || c.commitFails ? 1 : 0);
        const auto channels = static_cast<std::size_t>(sink.channels);
        switch (c.expect) {
            case Expect::FfmpegSamples:
                EXPECT_TRUE(sink.received == expected) << sink.received.size() << " samples, ffmpeg " << expected.size();
                EXPECT_EQ(static_cast<std::size_t>(result.frames) * channels, expected.size());
                break;
            case Expect::FfmpegPrefix:
                // The limit ends the decode after the packet that reaches it.
                ASSERT_GE(result.frames, c.frameLimit);
                // The decode may overrun the limit by part of a packet, so the exact count is left
                // open. Staying below half, 5200 of 10400 samples, shows that it did stop early.
                EXPECT_LT(static_cast<std::size_t>(result.frames) * channels, expected.size() / 2);
                EXPECT_EQ(static_cast<std::size_t>(result.frames) * channels, sink.received.size());
                EXPECT_TRUE(std::equal(sink.received.begin(), sink.received.end(), expected.begin()));
                break;
            // Only the reported count must be 0. The sink may hold samples by then, as when its
            // second append is refused after the first was kept.
            case Expect::Nothing: EXPECT_EQ(result.frames, 0); break;
        }
    }
}

}  // namespace
}  // namespace vt
