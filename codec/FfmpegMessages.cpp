/*
 * Sets FFmpeg's process-wide log level to fatal messages or to silence.
 */
#include "codec/FfmpegMessages.h"

extern "C" {
#include <libavutil/log.h>
}

namespace vt {

void SetFfmpegMessages(FfmpegMessages shown) {
    av_log_set_level(shown == FfmpegMessages::None ? AV_LOG_QUIET : AV_LOG_FATAL);
}

}  // namespace vt
