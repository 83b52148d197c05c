#pragma once
// A session over a working file made in memory, for the edit tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/AudioManage.h"
#include "engine/PcmFileWriter.h"
#include "engine/PeakSummary.h"
#include "tests/support/ExpectedPeaks.h"
#include "tests/support/RawVersion.h"
#include "tests/support/TestSupport.h"

namespace vt::test {

using Samples = std::vector<std::int16_t>;

// `count` loud samples starting at interleaved position `first`: positive on even positions
// (channel 0 of stereo), negative on odd ones, and different along the file, so a lost,
// repeated or swapped sample shows.
inline Samples Loud(std::int64_t first, std::int64_t count) {
    Samples s;
    for (std::int64_t i = first; i < first + count; ++i) {
        const auto level = static_cast<std::int16_t>(100 + (i / 2) % 30000);
        s.push_back(i % 2 == 0 ? level : static_cast<std::int16_t>(-level));
    }
    return s;
}

inline Samples Slice(const Samples& s, std::int64_t from, std::int64_t to) {
    return Samples(s.begin() + from, s.begin() + to);
}

template <class... Parts>
Samples Join(const Parts&... parts) {
    Samples out;
    (out.insert(out.end(), parts.begin(), parts.end()), ...);
    return out;
}

class EditFixture : public ::testing::Test {
protected:
    // Makes `samples` version 0 (with its summary, as an import leaves it) and opens it.
    void Open(int rate, int channels, const Samples& samples) {
        PcmFileWriter writer;
        ASSERT_TRUE(writer.Open(session_.GetVersionPath(0), channels));
        writer.Append(samples.data(), samples.size());
        ASSERT_TRUE(writer.Commit());
        AdoptRawVersion(session_, rate, channels, static_cast<std::int64_t>(samples.size()) / channels);
        original_ = samples;
    }

    Samples Current() const { return ReadPcm(session_.GetCurrentVersionPath()); }
    Samples Clipboard() const { return ReadPcm(session_.ClipboardPath()); }

    // The summary beside the current version describes its samples exactly.
    void ExpectSummaryMatches() const {
        const Samples samples = Current();
        const int channels = session_.info().channels;
        const auto count = static_cast<std::int64_t>(samples.size());
        const PeakLevel expected = ExpectedPeaks(samples, channels);
        const PeakLevel peaks = ReadPeakLevel(session_.GetCurrentVersionPath(), channels, count);
        ASSERT_EQ(peaks.size(), expected.size());
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            ASSERT_EQ(peaks[i], expected[i]) << "block " << i / channels << " channel " << i % channels << " of "
                                             << peaks.size() / channels;
        }
    }

    ScopedTempFolder work_{"vt-edits"};
    AudioManage session_{work_.path()};
    Samples original_;
};

}  // namespace vt::test
