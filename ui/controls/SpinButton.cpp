/*
 * Steps an integer by clicks on two arrows and announces it by signal. Attributes from the layout
 * reach SetAttribute through event() as dynamic properties and change the fields silently; a value
 * set later is announced. StepUp and StepDown share value_, step_, the limits and wrap_, and both
 * end in Notify, which stays silent unless the parent holds a widget named buddy_.
 */
#include "ui/controls/SpinButton.h"

#include <QResizeEvent>
#include <QToolButton>

#include "ui/look/Attributes.h"

namespace vt::ui {

namespace {

QToolButton* MakeArrow(QWidget* parent, const char* name, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    // A click on an arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

MySSpinButtonCtrl::MySSpinButtonCtrl(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(this, "btn_up", Qt::UpArrow)), down_(MakeArrow(this, "btn_down", Qt::DownArrow)) {
    setObjectName(QStringLiteral("spinButton1"));
    connect(up_, &QToolButton::clicked, this, &MySSpinButtonCtrl::StepUp);
    connect(down_, &QToolButton::clicked, this, &MySSpinButtonCtrl::StepDown);
    PlaceButtons();
    Notify();
}

bool MySSpinButtonCtrl::SetAttribute(const QString& name, const QString& value, bool loading) {
    const auto is = [&name](const char* key) { return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
    if (is("max")) {
        maximum_ = ParseAttributeInt(value);
    } else if (is("min")) {
        minimum_ = ParseAttributeInt(value);
    } else if (is("value")) {
        value_ = ParseLeadingDecimal(value);
        if (!loading) Notify();
    } else if (is("step")) {
        step_ = ParseAttributeInt(value);
    } else if (is("circle")) {
        wrap_ = ParseAttributeInt(value) != 0;
    } else if (is("buddy")) {
        buddy_ = value;
    } else {
        return false;
    }
    return true;
}

bool MySSpinButtonCtrl::event(QEvent* event) {
    // Attributes arrive from the layout as dynamic properties while it loads.
    QString name, value;
    if (DynamicAttribute(this, event, name, value)) SetAttribute(name, value, true);
    return QWidget::event(event);
}

QSize MySSpinButtonCtrl::sizeHint() const { return {16, 30}; }

void MySSpinButtonCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceButtons();
}

void MySSpinButtonCtrl::PlaceButtons() {
    const QRect r = rect();
    if (r.isEmpty()) return;
    // Both arrows get the same height: 30 gives 15 and 15, while 31 also gives 15 and 15 and
    // leaves the bottom row uncovered.
    const int half = r.height() / 2;
    up_->setGeometry(r.left(), r.top(), r.width(), half);
    down_->setGeometry(r.left(), r.top() + half, r.width(), half);
}

void MySSpinButtonCtrl::StepUp() {
    // Widened so that a value near the int limit cannot overflow. Passing the maximum drops the
    // excess: 98 plus a step of 5, with limits 0 and 100, gives 0 when wrapping and 100 otherwise.
    const long long next = static_cast<long long>(value_) + step_;
    value_ = next > maximum_ ? (wrap_ ? minimum_ : maximum_) : static_cast<int>(next);
    Notify();
}

void MySSpinButtonCtrl::StepDown() {
    // The mirror of StepUp: 2 less 5 is -3, which gives 100 when wrapping and 0 otherwise.
    const long long next = static_cast<long long>(value_) - step_;
    value_ = next < minimum_ ? (wrap_ ? maximum_ : minimum_) : static_cast<int>(next);
    Notify();
}

void MySSpinButtonCtrl::Notify() {
    QWidget* parent = parentWidget();
    // The buddy is looked up at each call, so it may be created after this control.
    if (!parent || buddy_.isEmpty() || !parent->findChild<QWidget*>(buddy_)) return;
    emit spinValueToString(value_, QString::number(value_));
}

}  // namespace vt::ui
