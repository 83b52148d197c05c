/*
 * Shows a notice with up to four texts, OK, an optional Cancel and a close button. The constructor
 * fills the layout from the TipText, and nothing changes it afterwards. The answer is the code
 * given to done(): kTipOk, kTipCancel, or kTipClosed for both the close button and Escape.
 */
#include "ui/dialogs/TipDlg.h"

#include "ui/look/Texts.h"

#include <QKeyEvent>

#include "ui/controls/Accessibility.h"
#include "ui/controls/ButtonFocus.h"
#include "ui/look/Skin.h"
#include "ui/controls/WindowMover.h"
#include "ui_TipDlg.h"

namespace vt::ui {

TipDlg::TipDlg(const TipText& tip, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TipDlg>()) {
    InitResources();
    ui_->setupUi(this);
    setWindowTitle(tip.title);
    WindowMover::Install(ui_->caption);

    // A single line of text is centred; several keep the layout's left alignment.
    const int filled = !tip.text.isEmpty() + !tip.line1.isEmpty() + !tip.line2.isEmpty() + !tip.line3.isEmpty();
    // Each filled text counts 1: text and line1 give 2 and align left, while text alone, or none
    // at all, is centred.
    const Qt::Alignment alignment = filled <= 1 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel* line : {ui_->pro_text, ui_->flush_str1, ui_->flush_str2, ui_->flush_str3}) {
        line->setAlignment(alignment);
    }
    ui_->title_name->setText(tip.title);
    ui_->pro_text->setText(tip.text);
    ui_->flush_str1->setText(tip.line1);
    ui_->flush_str2->setText(tip.line2);
    ui_->flush_str3->setText(tip.line3);
    // Empty extra lines are hidden, whereas pro_text stays visible even when empty.
    ui_->flush_str1->setVisible(!tip.line1.isEmpty());
    ui_->flush_str2->setVisible(!tip.line2.isEmpty());
    ui_->flush_str3->setVisible(!tip.line3.isEmpty());
    ui_->btn_dir_ok->setText(tip.ok);
    ui_->btn_dir_cancel->setText(tip.cancel);
    // A notice that only informs has OK alone.
    ui_->btn_dir_cancel->setVisible(!tip.cancel.isEmpty());
    // Follows the setText calls, so the buttons are fitted to their final labels.
    text::FitToText(ui_->btn_dir_ok);
    text::FitToText(ui_->btn_dir_cancel);

    connect(ui_->btn_close, &QPushButton::clicked, this, [this] { done(kTipClosed); });
    connect(ui_->btn_dir_cancel, &QPushButton::clicked, this, [this] { done(kTipCancel); });
    connect(ui_->btn_dir_ok, &QPushButton::clicked, this, [this] { done(kTipOk); });
    // Enter still presses OK, the layout's default button.
    KeepButtonsOutOfFocus(this);
    text::ApplyControlTips(this);
    MakeControlsAccessible(this);
}

TipDlg::~TipDlg() = default;

void TipDlg::keyPressEvent(QKeyEvent* event) {
    // Escape counts as closing the box.
    if (event->key() == Qt::Key_Escape) {
        // Handled here because QDialog would answer Escape with reject(), whose result is Rejected
        // and not kTipClosed.
        done(kTipClosed);
        return;
    }
    // The other keys must still reach QDialog, which turns Enter into a click on the default
    // button.
    QDialog::keyPressEvent(event);
}

}  // namespace vt::ui
