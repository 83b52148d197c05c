#pragma once
// Two small arrow buttons ("btn_up" above "btn_down") that step an integer value between a
// minimum and a maximum, wrapping around when "circle" is set. After every change it reports
// the value and its text through spinValueToString, when its parent holds the buddy control;
// it never writes the buddy's text itself.

#include <QString>
#include <QWidget>

class QToolButton;

namespace vt::ui {

class MySSpinButtonCtrl : public QWidget {
    Q_OBJECT

public:
    // The id of the value-to-text event.
    static constexpr int kEventSpinValue2String = 21000;

    explicit MySSpinButtonCtrl(QWidget* parent = nullptr);

    // "max", "min", "step", "circle" (leading digits, decimal or 0x hex), "value" (leading
    // decimal digits) and "buddy"; false for other names. A value set after loading reports
    // at once.
    bool SetAttribute(const QString& name, const QString& value, bool loading = false);

    int maximum() const { return maximum_; }
    int minimum() const { return minimum_; }
    int value() const { return value_; }
    int step() const { return step_; }
    bool wraps() const { return wrap_; }
    const QString& buddy() const { return buddy_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

    QSize sizeHint() const override;

signals:
    void spinValueToString(int value, const QString& text);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StepUp();
    void StepDown();
    void Notify();
    void PlaceButtons();

    int maximum_ = 100;
    int minimum_ = 0;
    int value_ = 0;
    int step_ = 1;
    bool wrap_ = true;
    QString buddy_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace vt::ui
