#pragma once
// A press on a widget that stands for the time line (the ruler, the play slider) turned into a
// time for the playback to move to. The press is taken from the widget only when the playback
// moved; a drag moves it again where the button is let go.

#include <QObject>
#include <QPoint>

#include <functional>

class QSlider;
class QWidget;

namespace vt::ui {

class SeekClicks final : public QObject {
public:
    // The time under a point of the watched widget, in its own coordinates.
    using TimeAt = std::function<double(QPoint)>;
    // Moves the playback to a time; false when nothing plays.
    using SeekTo = std::function<bool(double)>;

    // Watches `widget` for as long as it lives.
    static void Install(QWidget* widget, TimeAt timeAt, SeekTo seek);

    // The fraction of the slider's length (0 to 1) under `x` of `slider`, where its handle's
    // centre would stand.
    static double SliderFractionAt(const QSlider& slider, int x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SeekClicks(QWidget* widget, TimeAt timeAt, SeekTo seek);

    TimeAt timeAt_;
    SeekTo seek_;
    bool pressed_ = false;
    QPoint pressedAt_;
};

}  // namespace vt::ui
