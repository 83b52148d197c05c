#pragma once
// The play position as the window shows it: the slider, the two position texts and the loop
// button, kept to what the playback reports and to the panel's model (the play line, the loop
// mode). The playback's reports arrive on its own thread and reach this object as queued
// calls; a press on the ruler or the slider while playing moves the playback there. Starting
// and stopping is the window's: it tells this object. UI thread only, but for listener().

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "engine/PlaybackListener.h"

class QAbstractButton;
class QLabel;
class QSlider;
class QWidget;

namespace vt {
class AudioManage;
}

namespace vt::ui {

class TrackView;

class PlayControls : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QSlider* slider = nullptr;
        QLabel* playTime = nullptr;  // beside the play button
        QLabel* position = nullptr;  // under the panel
        QAbstractButton* loop = nullptr;
        QWidget* ruler = nullptr;  // a press on it seeks while playing
    };

    // `finished` runs when the playback reached its end (the window stops it and shows so).
    PlayControls(AudioManage& session, TrackView& panel, const Parts& parts, std::function<void()> finished,
                 QObject* parent = nullptr);
    ~PlayControls() override;

    // What the playback reports to, from its thread.
    IPlaybackListener& listener() { return poster_; }

    // A playback started: the slider takes presses, the next report is the first.
    void OnStarted();
    // It stopped: the slider and texts keep the last position reached.
    void OnStopped();
    // The loop button and its key: toggles the loop mode, for the playback under way too.
    void ToggleLoop();
    bool loop() const;
    // After an edit or a move in the history: the play line, the selection and their texts
    // stay within the current version's length.
    void ClampToAudioLength();
    // No audio: the next file's playback starts from zero.
    void ShowStart();

private:
    // Hears the playback on its own thread and hands each report to the UI thread.
    class Poster : public IPlaybackListener {
    public:
        explicit Poster(PlayControls& owner) : owner_(owner) {}
        void OnPlayPosition(const FrameSpan& range, std::int64_t playedFrames, std::int64_t heardFrame) override;
        void OnPlayFinished() override;

    private:
        PlayControls& owner_;
    };

    void OnHeard(std::int64_t heardFrame);
    void OnFinished();
    bool SeekTo(double seconds);
    bool Playing() const;
    // The one place the position texts and the slider are written.
    void ShowPosition(const QString& time, int sliderValue);

    AudioManage& session_;
    TrackView& panel_;
    Parts parts_;
    std::function<void()> finished_;
    Poster poster_{*this};
    // The offset last shown by the play line: a move back (a seam, a seek) or far ahead
    // (a seek) brings the line into view.
    std::int64_t lastHeardFrame_ = -1;
};

}  // namespace vt::ui
