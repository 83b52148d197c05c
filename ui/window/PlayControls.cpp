#include "ui/window/PlayControls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>

#include <cmath>

#include "engine/AudioManage.h"
#include "ui/look/Texts.h"
#include "ui/track/SeekClicks.h"
#include "ui/track/TrackTime.h"
#include "ui/track/TrackView.h"

namespace vt::ui {

void PlayControls::Poster::OnPlayPosition(const FrameSpan&, std::int64_t, std::int64_t heardFrame) {
    QMetaObject::invokeMethod(&owner_, [owner = &owner_, heardFrame] { owner->OnHeard(heardFrame); }, Qt::QueuedConnection);
}

void PlayControls::Poster::OnPlayFinished() {
    QMetaObject::invokeMethod(&owner_, [owner = &owner_] { owner->OnFinished(); }, Qt::QueuedConnection);
}

PlayControls::PlayControls(AudioManage& session, TrackView& panel, const Parts& parts, std::function<void()> finished,
                           QObject* parent)
    : QObject(parent), session_(session), panel_(panel), parts_(parts), finished_(std::move(finished)) {
    TrackViewModel& model = panel_.model();
    if (parts_.loop) {
        // A key press toggles the button as its click does.
        connect(&model, &TrackViewModel::loopChanged, parts_.loop, &QAbstractButton::setChecked);
    }
    if (parts_.ruler) {
        // The ruler and the track share their columns.
        SeekClicks::Install(
            parts_.ruler, [this](QPoint at) { return panel_.Scale().SecondsAt(at.x()); },
            [this](double seconds) { return SeekTo(seconds); });
    }
    if (QSlider* slider = parts_.slider) {
        SeekClicks::Install(
            slider, [this, slider](QPoint at) { return SeekClicks::SliderFractionAt(*slider, at.x()) * session_.GetCurrentDuration(); },
            [this](double seconds) { return SeekTo(seconds); });
    }
}

PlayControls::~PlayControls() = default;

bool PlayControls::Playing() const { return session_.playback().HasPlayback(); }

void PlayControls::OnStarted() {
    lastHeardFrame_ = -1;
    // A press on the slider moves the playback.
    if (parts_.slider) parts_.slider->setEnabled(true);
}

void PlayControls::OnStopped() {
    if (parts_.slider) parts_.slider->setEnabled(false);
}

void PlayControls::OnHeard(std::int64_t heardFrame) {
    if (!Playing()) return;  // a report that was under way when playback stopped
    const AudioInfo& info = session_.info();
    if (info.sampleRate <= 0 || info.channels <= 0) return;
    const std::int64_t totalFrames = session_.GetCurrentFrames();
    int sliderValue = parts_.slider ? parts_.slider->value() : 0;
    if (totalFrames > 0) {
        sliderValue =
            static_cast<int>(std::ceil(static_cast<double>(heardFrame) / static_cast<double>(totalFrames) * 100.0));
    }
    const double t = info.FramesToSeconds(heardFrame);

    // A loop's seam or a seek moved the sound back, or far ahead: the line is brought into view.
    const std::int64_t twoSecondsOfFrames = 2 * static_cast<std::int64_t>(info.sampleRate);
    if (lastHeardFrame_ >= 0 && (heardFrame < lastHeardFrame_ || heardFrame > lastHeardFrame_ + twoSecondsOfFrames)) {
        panel_.RevealTime(t);
    }
    lastHeardFrame_ = heardFrame;
    // The panel turns the page once the time passes its visible part and moves the line.
    panel_.FollowPlayTime(t);
    ShowPosition(FormatSeconds(t), sliderValue);
}

void PlayControls::OnFinished() {
    if (!Playing()) return;  // stopped by the window before the end came
    // The slider and the texts keep the last position reached.
    if (finished_) finished_();
}

void PlayControls::ToggleLoop() {
    TrackViewModel& model = panel_.model();
    model.SetLoop(!model.loop());
    if (Playing()) session_.SetPlaybackLoop(model.loop());
}

bool PlayControls::loop() const { return panel_.model().loop(); }

bool PlayControls::SeekTo(double seconds) {
    if (!session_.IsPlaybackActive()) return false;
    return session_.SeekPlayback(seconds).ok();
}

void PlayControls::ClampToAudioLength() {
    if (!session_.hasFile()) return;
    const double end = session_.GetCurrentDuration();
    if (!panel_.model().ClampToLength(end)) return;
    // The play texts and the slider showed a time past the new end.
    ShowPosition(FormatSeconds(end), parts_.slider ? parts_.slider->maximum() : 0);
}

void PlayControls::ShowStart() { ShowPosition(text::T(text::kTimeZero), 0); }

void PlayControls::ShowPosition(const QString& time, int sliderValue) {
    if (parts_.slider) parts_.slider->setValue(sliderValue);
    if (parts_.playTime) parts_.playTime->setText(time);
    if (parts_.position) parts_.position->setText(time);
}

}  // namespace vt::ui
