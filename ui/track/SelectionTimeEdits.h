#pragma once
// The selection's start, end and length texts ("start_time", "end_time", "sele_time"): they
// show the view model's selection texts and take typed times. They stay labels in the skin's
// look, showing "mm:ss.hh"; their tips lead with the exact time to the millisecond, and
// assistive technology reads each as an editable text field holding that exact time
// (TimeFieldAccessible). A click on one (or Enter or F2 while it has the keyboard, which Tab
// gives it) opens a field over it holding the exact time, selected. Enter or leaving the field
// applies what was typed; Escape closes it unchanged. A time that is not taken leaves the text
// as it was and shows why below the three texts, hiding none of them. UI thread only.

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

#include "ui/track/TimeText.h"
#include "ui/track/TrackViewModel.h"

class QLabel;

namespace vt::ui {

// The field over a time text: Escape and Enter are its own, not the window's keys.
class TimeEditField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void Finished(bool apply);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class SelectionTimeEdits : public QObject {
    Q_OBJECT
public:
    // Takes `typed` into `field`: returns an empty text when taken, else the reason it was not.
    using Apply = std::function<QString(TimeField field, const QString& typed)>;

    // Any label may be null; the model must outlive this object.
    SelectionTimeEdits(const TrackViewModel& model, QLabel* start, QLabel* end, QLabel* length, Apply apply,
                       QObject* parent = nullptr);
    ~SelectionTimeEdits() override;

    // Opens the field over `field`'s text (a click does this).
    void Open(TimeField field);
    // The open field, or null.
    QLineEdit* openField() const { return field_; }
    // The exact time of `field` ("00:12.345"), which its field opens on.
    QString exactText(TimeField field) const;
    // Takes `typed` into `field` as if typed into its field; false (and the reason shown) when
    // it is not taken.
    bool Take(TimeField field, const QString& typed);
    // Why the last typed time was not taken (empty when it was).
    const QString& lastRefusal() const { return lastRefusal_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Close(bool apply);
    void ShowSelectionTexts();

    const TrackViewModel& model_;
    std::array<QPointer<QLabel>, 3> labels_;
    // Each text's tip as the layout gave it (how to type), which the exact time leads.
    std::array<QString, 3> instructions_;
    // The text the open field opened on: closing on it unchanged changes nothing.
    QString openedWith_;
    Apply apply_;
    QPointer<TimeEditField> field_;
    TimeField openField_ = TimeField::Start;
    QString lastRefusal_;
};

}  // namespace vt::ui
