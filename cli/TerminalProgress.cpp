/*
 * Draws the bar over itself with a carriage return, using an atomic percentage to skip repeats.
 */
#include "cli/TerminalProgress.h"

#include <cstdio>

namespace vt::cli {

void TerminalProgress::Draw(std::int64_t done, std::int64_t total) {
    const int percent = ProgressPercent(done, total);
    if (shown_.exchange(percent) == percent) return;
    constexpr int kWidth = 40;
    // At 50 percent, 20 marks and 20 blanks.
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled, "########################################",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
}

void TerminalProgress::Finish() {
    // The exchange to -1 makes a second call print nothing.
    if (shown_.exchange(-1) >= 0) std::fputc('\n', stderr);
}

}  // namespace vt::cli
