#pragma once
// FFmpeg writes notes about damaged input to stderr. The program reports such input itself, so
// its front ends keep FFmpeg to fatal messages (or none, for the fuzzer).

namespace vt {

enum class FfmpegMessages { FatalOnly, None };

void SetFfmpegMessages(FfmpegMessages shown);

}  // namespace vt
