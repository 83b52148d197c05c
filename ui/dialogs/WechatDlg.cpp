/*
 * Sets up the frameless customer-service dialog and collapses the owner's overlay to an empty
 * rectangle when the dialog goes. The code that opens the dialog has to size the overlay, as
 * nothing here does.
 */
#include "ui/dialogs/WechatDlg.h"

#include "ui/controls/Accessibility.h"
#include "ui/controls/ButtonFocus.h"
#include "ui/look/Texts.h"
#include "ui/dialogs/UserDialogs.h"
#include "ui/look/Skin.h"
#include "ui/look/SvgImages.h"
#include "ui/controls/WindowMover.h"
#include "ui_WechatDlg.h"

namespace vt::ui {

WechatDlg::WechatDlg(QWidget* owner, QWidget* overlay)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::WechatDlg>()), overlay_(overlay) {
    InitResources();
    ui_->setupUi(this);
    DrawSvgImages(this);
    // Qt deletes the dialog once it closes, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowMover::Install(ui_->img_customer_service);
    connect(ui_->btn_close, &QPushButton::clicked, this, [this] {
        if (overlay_) overlay_->setGeometry(0, 0, 0, 0);
        done(kTipClosed);
    });
    KeepButtonsOutOfFocus(this);
    text::ApplyControlTips(this);
    MakeControlsAccessible(this);
}

WechatDlg::~WechatDlg() {
    // Covers endings that bypass the close button, such as Escape; `overlay_` is null if the
    // overlay was destroyed first.
    if (overlay_) overlay_->setGeometry(0, 0, 0, 0);
}

}  // namespace vt::ui
