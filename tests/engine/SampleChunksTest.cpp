// Reading a span of a version file in chunks: every sample once, in order, at its index; a
// file that ends early or cannot be read is a read failure, never fewer samples.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <numeric>

#include "base/ScopedTempFolder.h"
#include "base/UniqueFd.h"
#include "engine/SampleChunks.h"
#include "tests/support/TestSupport.h"

namespace vt {
namespace {

std::vector<std::int16_t> Ramp(std::int64_t count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), std::int16_t{0});
    return samples;
}

struct ChunkRow {
    const char* what;
    SampleSpan span;          // of a file of 1,000 samples read through 64 at a time
    bool folder;              // the path names a folder: it opens, but reads fail
    ErrorKind kind;
    std::int64_t delivered;   // samples handed over, from the span's start
};

TEST(ReadSampleSpanTest, HandsOverTheSpanInOrderOrReportsTheReadFailure) {
    ScopedTempFolder dir("vt-chunks");
    const auto file = dir.path() / "1.pcm";
    ASSERT_TRUE(test::WritePcm(file, Ramp(1000)));
    const ChunkRow rows[] = {
        {"span over many chunks, the last one short", {100, 731}, false, ErrorKind::None, 631},
        {"the whole file", {0, 1000}, false, ErrorKind::None, 1000},
        {"file ends inside the span", {900, 1100}, false, ErrorKind::ReadFailed, 100},
        {"a folder", {0, 10}, true, ErrorKind::ReadFailed, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto path = row.folder ? dir.path() : file;
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        std::vector<std::int16_t> buffer(64);
        std::vector<std::int16_t> got;
        const Status status = ReadSampleSpan(fd.get(), row.span, buffer, path,
                                             [&](std::int16_t* samples, std::size_t count, std::int64_t index) {
                                                 EXPECT_EQ(index, static_cast<std::int64_t>(got.size()));
                                                 got.insert(got.end(), samples, samples + count);
                                                 return true;
                                             });
        EXPECT_EQ(status.kind(), row.kind) << status.message();
        if (!status) {
            EXPECT_NE(status.message().find(path.string()), std::string::npos) << status.message();
        }
        const auto expected = Ramp(row.span.start + row.delivered);
        EXPECT_EQ(got, std::vector<std::int16_t>(expected.begin() + row.span.start, expected.end()));
    }
}

}  // namespace
}  // namespace vt
