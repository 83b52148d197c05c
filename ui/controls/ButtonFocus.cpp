#include "ui/controls/ButtonFocus.h"

#include <QAbstractButton>

namespace vt::ui {

void KeepButtonsOutOfFocus(QWidget* root) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) button->setFocusPolicy(Qt::NoFocus);
}

}  // namespace vt::ui
