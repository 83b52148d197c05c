#pragma once
// The one modal notice and question box: a title, up to four lines and two buttons (OK
// alone when the cancel text is empty).
// exec() returns 1 (OK), 2 (Cancel) or 8 (closed with the caption button).

#include <QDialog>
#include <memory>

#include "ui/dialogs/UserDialogs.h"

namespace Ui {
class TipDlg;
}

namespace vt::ui {

class TipDlg : public QDialog {
    Q_OBJECT
public:
    explicit TipDlg(const TipText& tip, QWidget* owner = nullptr);
    ~TipDlg() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TipDlg> ui_;
};

}  // namespace vt::ui
