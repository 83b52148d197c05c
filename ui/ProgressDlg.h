#pragma once
// The modeless progress window of long jobs (import, insertion of a file, export). The main
// window shows it on the first progress message and hides it when a value above 99 arrives.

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

private:
    std::unique_ptr<Ui::ProgressDlg> ui_;
    int markerX_ = 110;
};

}  // namespace vt::ui
