#include "ui/controls/ButtonFocus.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QRadioButton>

namespace vt::ui {

namespace {

bool IsArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

// Enter and Return press the focused button: outside a dialog a push button ignores them. The
// arrows move within a group of radio buttons (Tab stops at the checked one only), before the
// window's arrow keys.
class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (qobject_cast<QRadioButton*>(watched) && IsArrow(key->key()) && key->modifiers() == Qt::NoModifier)
                event->accept();
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};

}  // namespace

void KeepButtonsOutOfFocus(QWidget* root) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) button->setFocusPolicy(Qt::NoFocus);
}

void ReachByTab(QAbstractButton* button) {
    button->setFocusPolicy(Qt::TabFocus);
    // One filter per button, owned by it: it goes with the button.
    if (!button->findChild<EnterPresses*>(QString(), Qt::FindDirectChildrenOnly))
        button->installEventFilter(new EnterPresses(button));
}

}  // namespace vt::ui
