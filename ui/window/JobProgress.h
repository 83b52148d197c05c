#pragma once
// The progress window of the main window's jobs: shown on the controller's first percentage
// (which comes once the job has run half a second), kept up to date, and hidden when the job's
// outcome has been handled. A 100 alone (a short decode, the first picture after a restore)
// shows nothing that was not shown. It stays above the main window: with no window manager to
// keep a dialog over its owner, it is raised again whenever the main window is. UI thread
// only: the controller relays the job thread's reports here queued.

#include <QObject>

namespace vt::ui {

class SProgressDlg;
class SessionController;

class JobProgress final : public QObject {
public:
    // The dialog is made as a child of `window`; its Cancel stops the controller's job.
    JobProgress(QWidget* window, SessionController& controller);

    // A percentage of the running job, 0 to 100. The track's first picture, which ends an
    // import after its outcome, reports its 100 here too.
    void Show(int percent);
    // The job's end, its notice about to show, or the window closing.
    void Hide();

    const SProgressDlg* dialog() const { return dialog_; }

protected:
    // The main window raised or activated: the shown dialog goes over it again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SessionController& controller_;
    SProgressDlg* dialog_;
};

}  // namespace vt::ui
