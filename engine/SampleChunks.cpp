/*
 * Feeds a span of 16-bit samples to a callback through one reused buffer, so memory use does not
 * grow with the span.
 */
#include "engine/SampleChunks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/ErrorText.h"

namespace vt {

Status ReadSampleSpan(int fd, const SampleSpan& span, std::span<std::int16_t> buffer, const std::filesystem::path& path,
                      const ChunkReceiver& receive) {
    constexpr auto kSampleBytes = static_cast<std::int64_t>(sizeof(std::int16_t));
    for (std::int64_t done = 0; done < span.size();) {
        // With an empty buffer this is 0, and the zero-byte read below then fails as an early end.
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(span.size() - done, static_cast<std::int64_t>(buffer.size())));
        const ssize_t got = ::pread(fd, buffer.data(), want * sizeof(std::int16_t), (span.start + done) * kSampleBytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", path, ErrnoText()));
        // A file cut short under us ends early, perhaps inside a sample.
        if (got == 0 || got % kSampleBytes != 0) {
            return Status::Fail(ErrorKind::ReadFailed, CannotMessage("read", path, "the file ended early"));
        }
        // A short read is passed on as it is: if 300 of 1000 samples arrive, the next read starts
        // at 300.
        const auto count = static_cast<std::size_t>(got / kSampleBytes);
        const bool more = receive(buffer.data(), count, done);
        done += static_cast<std::int64_t>(count);
        if (!more) break;
    }
    // Also reached when the receiver stopped early or the span is empty.
    return Status::Ok();
}

}  // namespace vt
