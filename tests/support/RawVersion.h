#pragma once
// A session over samples the caller wrote itself: tests and benchmarks that need known audio
// skip the decoder and open version 0 as a completed import would leave it.

#include <cstdint>

#include "engine/AudioManage.h"

namespace vt::test {

// Makes version 0, already written at session.GetVersionPath(0) as `frames` frames of 16-bit
// `channels`-channel audio at `rate`, the open file, as if imported from "source.wav".
inline void AdoptRawVersion(AudioManage& session, int rate, int channels, std::int64_t frames) {
    AudioInfo info = session.BuildAudioInfo(session.GetVersionPath(0).parent_path() / "source.wav");
    info.sampleRate = rate;
    info.channels = channels;
    info.bitsPerSample = 16;
    info.frames = frames;
    info.decoded = true;
    // As an import of a source that is there: the name stands for a file of no bytes.
    if (info.sourceSize < 0) info.sourceSize = 0;
    session.AdoptImport(info);
}

}  // namespace vt::test
