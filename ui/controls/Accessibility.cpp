#include "ui/controls/Accessibility.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include "ui/look/Texts.h"

namespace vt::ui {

namespace {

// `tip` without the " (Ctrl+X)" of the key `control` names in its kKeyProperty.
QString WithoutKey(const QString& tip, const QWidget* control) {
    const QString key = control->property(kKeyProperty).toString();
    if (key.isEmpty()) return tip;
    const QString bare = text::T(text::kTipWithKey).arg(QString(), key);
    if (!tip.endsWith(bare)) return tip;
    return tip.left(tip.size() - bare.size());
}

void Describe(QWidget* control) {
    const QString tip = control->toolTip();
    QString name;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) name = button->text().remove(u'&');
    if (name.isEmpty()) {
        const QByteArray own = control->property(kNameProperty).toByteArray();
        name = own.isEmpty() ? WithoutKey(tip, control) : text::T(own.constData());
    }
    // A button that says all in its label ("OK") needs no tooltip: its label describes it.
    const QString description = tip.isEmpty() ? name : tip;
    if (control->accessibleName() != name) control->setAccessibleName(name);
    if (control->accessibleDescription() != description) control->setAccessibleDescription(description);
}

// Describes a control again whenever its tooltip changes.
class TipFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) Describe(static_cast<QWidget*>(watched));
        return false;
    }
};

}  // namespace

bool IsControl(const QWidget* widget) {
    // A scroll bar belongs to its view, which is what the user works.
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget)) {
        return true;
    }
    return qobject_cast<const QLabel*>(widget) && widget->focusPolicy() != Qt::NoFocus;
}

void MakeControlsAccessible(QWidget* root) {
    auto* follower = new TipFollower(root);
    for (QWidget* control : root->findChildren<QWidget*>()) {
        // A combo box's own line edit and list are described through the combo box.
        if (!IsControl(control) || qobject_cast<QComboBox*>(control->parentWidget())) continue;
        Describe(control);
        control->installEventFilter(follower);
    }
}

void ReportSelection(QWidget* track, bool cursor, const QString& start, const QString& end, const QString& length) {
    const QString name = text::T(text::kTrackName);
    if (track->accessibleName() != name) track->setAccessibleName(name);
    track->setAccessibleDescription(cursor ? text::T(text::kTrackCursor).arg(start)
                                           : text::T(text::kTrackSelection).arg(start, end, length));
}

}  // namespace vt::ui
