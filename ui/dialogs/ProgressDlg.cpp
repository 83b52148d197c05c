/*
 * Shows a job's percentage as a bar, a marker and a text, which SetProgress updates together; the
 * constructor calls it with 0 to give them a common start. Cancel only emits CancelRequested and
 * leaves the dialog open, so the receiver decides when it goes. The close button ends the dialog
 * with 0 and sends no request.
 */
#include "ui/dialogs/ProgressDlg.h"

#include "ui/controls/Accessibility.h"
#include "ui/controls/ButtonFocus.h"
#include "ui/look/Texts.h"
#include "ui/look/Skin.h"
#include "ui/look/SvgImages.h"
#include "ui/controls/WindowMover.h"
#include "ui_ProgressDlg.h"

namespace vt::ui {

namespace {
// The marker window is drawn centred 10 pixels left of its x, over the bar's point.
constexpr int kMarkerHalfWidth = 34;
}

SProgressDlg::SProgressDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::ProgressDlg>()) {
    InitResources();
    ui_->setupUi(this);
    DrawSvgImages(this);
    setModal(false);
    WindowMover::Install(ui_->caption);
    ui_->ui_txt_title->setText(text::T(text::kProgressTitle));
    // What a screen reader announces when the dialog appears, and calls its bar.
    setAccessibleName(text::T(text::kProgressTitle));
    ui_->ui_progress->setAccessibleName(text::T(text::kProgressBarName));
    ui_->ui_txt_tip->setText(text::T(text::kProgressTip));
    ui_->ui_txt_tip->setVisible(true);
    ui_->btn_close->setEnabled(true);
    connect(ui_->btn_close, &QPushButton::clicked, this, [this] { done(0); });
    ui_->btn_cancel->setText(text::T(text::kCancel));
    connect(ui_->btn_cancel, &QPushButton::clicked, this, [this] {
        // Switched off before the signal goes out, so that further clicks cannot repeat the
        // request; showEvent turns it on again.
        ui_->btn_cancel->setEnabled(false);
        emit CancelRequested();
    });
    KeepButtonsOutOfFocus(this);
    SetProgress(0);
    text::ApplyControlTips(this);
    MakeControlsAccessible(this);
}

SProgressDlg::~SProgressDlg() = default;

void SProgressDlg::SetProgress(int value) {
    ui_->ui_progress->setValue(value);
    const float fraction = static_cast<float>(value) / static_cast<float>(ui_->ui_progress->maximum());
    // With a bar 400 wide and a maximum of 100, a value of 25 gives 100 + 110 = 210, and the
    // marker window's left edge goes to 210 - 34 = 176. The maximum is a divisor and must not be
    // 0.
    markerX_ = static_cast<int>(static_cast<float>(ui_->ui_progress->width()) * fraction) + 110;
    ui_->ui_wnd_progress->move(markerX_ - kMarkerHalfWidth, ui_->ui_wnd_progress->y());
    ui_->ui_txt_progress->setText(text::T(text::kPercentFormat).arg(value));
}

void SProgressDlg::showEvent(QShowEvent* event) {
    ui_->btn_cancel->setEnabled(true);
    QDialog::showEvent(event);
}

int SProgressDlg::value() const { return ui_->ui_progress->value(); }

}  // namespace vt::ui
