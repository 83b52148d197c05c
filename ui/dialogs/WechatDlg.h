#pragma once
// The customer-service picture. While it is open the main window is dimmed by its overlay
// "bkgnd_hm"; its close button lifts the overlay and ends the dialog with 8.

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class WechatDlg;
}

namespace vt::ui {

class WechatDlg : public QDialog {
    Q_OBJECT
public:
    WechatDlg(QWidget* owner, QWidget* overlay);
    ~WechatDlg() override;

private:
    std::unique_ptr<Ui::WechatDlg> ui_;
    QPointer<QWidget> overlay_;
};

}  // namespace vt::ui
