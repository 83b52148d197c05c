#pragma once
// The modeless progress window of long jobs (import, insertion of a file, an edit, export),
// with a Cancel button that asks the running job to stop. The main window shows it on the
// first progress message and hides it when the job has ended.

#include <QDialog>
#include <memory>

namespace Ui {
class ProgressDlg;
}

namespace vt::ui {

class SProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit SProgressDlg(QWidget* owner);
    ~SProgressDlg() override;

    // Moves the bar, the travelling marker and the percentage text to `value` (0 to 100).
    void SetProgress(int value);
    int value() const;
    // The marker's x: 110 plus the bar's width times the fraction done.
    int markerX() const { return markerX_; }

signals:
    // Cancel was pressed; the button stays off until the dialog is shown again.
    void CancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::ProgressDlg> ui_;
    int markerX_ = 110;
};

}  // namespace vt::ui
