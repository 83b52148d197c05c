#include "cli/PlayStep.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "engine/PlaybackDeviceLog.h"
#include "engine/PlaybackListener.h"

namespace vt::cli {

namespace {

// "mm:ss.hh" of a frame.
void FormatTime(char (&text)[32], std::int64_t frame, int rate) {
    const std::int64_t hundredths = frame * 100 / rate;
    std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                  static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
}

// Draws the position on stderr (when it is a terminal) and lets the step wait for the end.
class PlayWaiter final : public IPlaybackListener {
public:
    PlayWaiter(bool showLine, int rate) : showLine_(showLine), rate_(rate) {}

    void OnPlayPosition(const FrameSpan& range, std::int64_t, std::int64_t heardFrame) override {
        if (!showLine_) return;
        char now[32];
        char end[32];
        FormatTime(now, heardFrame, rate_);
        FormatTime(end, range.end, rate_);
        std::fprintf(stderr, "\rPlaying %s / %s", now, end);
        std::fflush(stderr);
        drawn_ = true;
    }

    void OnPlayFinished() override {
        if (drawn_) std::fputc('\n', stderr);
        std::lock_guard lock(mutex_);
        finished_ = true;
        finishedChanged_.notify_all();
    }

    // Until the end, or until the run is to stop.
    void Wait(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        finishedChanged_.wait(lock, stop, [this] { return finished_; });
    }

private:
    const bool showLine_;
    const int rate_;
    bool drawn_ = false;  // only the playback thread touches it
    std::mutex mutex_;
    std::condition_variable_any finishedChanged_;
    bool finished_ = false;
};

// A device failure in one line, saying where the sound libraries' own account of it is.
Status WithDeviceDetails(Status failed) {
    if (failed.kind() != ErrorKind::DeviceFailed) return failed;
    const std::filesystem::path log = PlaybackDeviceLogFile();
    const std::string where = log.empty() ? "set VELLUMTONE_AUDIO_LOG=FILE for the sound libraries' messages"
                                          : "details in " + log.string();
    return Status::Fail(failed.kind(), failed.message() + " (" + where + ")");
}

}  // namespace

Status PlayAndWait(CliContext& ctx) {
    AudioManage& session = ctx.session;
    PlayWaiter waiter(ctx.progressOnTerminal, session.info().sampleRate);
    if (Status started = session.Play(ctx.selectionStart, ctx.selectionEnd, &waiter); !started) {
        return WithDeviceDetails(std::move(started));
    }
    waiter.Wait(ctx.stop);
    return session.StopPlayback();
}

}  // namespace vt::cli
