#include "ui/window/JobProgress.h"

#include <QEvent>
#include <QWidget>

#include "ui/dialogs/ProgressDlg.h"
#include "ui/window/SessionController.h"

namespace vt::ui {

JobProgress::JobProgress(QWidget* window, SessionController& controller)
    : QObject(window), controller_(controller), dialog_(new SProgressDlg(window)) {
    dialog_->hide();
    connect(dialog_, &SProgressDlg::CancelRequested, &controller_, &SessionController::Cancel);
    connect(&controller_, &SessionController::Progress, this, &JobProgress::Show);
    connect(&controller_, &SessionController::JobEnded, this, &JobProgress::Hide);
    window->installEventFilter(this);
}

bool JobProgress::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ZOrderChange || type == QEvent::WindowActivate || type == QEvent::Show) &&
        dialog_->isVisible()) {
        dialog_->raise();
    }
    return QObject::eventFilter(watched, event);
}

void JobProgress::Show(int percent) {
    const bool finished = percent > 99;
    if (finished && !dialog_->isVisible()) return;
    if (!dialog_->isVisible()) dialog_->show();
    dialog_->SetProgress(percent);
    // A job ends when its outcome has been handled (the first picture, the splice, the commit
    // follow its last report): the dialog stays up until then.
    if (finished && !controller_.busy()) Hide();
}

void JobProgress::Hide() { dialog_->hide(); }

}  // namespace vt::ui
