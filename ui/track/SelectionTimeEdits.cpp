#include "ui/track/SelectionTimeEdits.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

#include "ui/controls/Accessibility.h"
#include "ui/look/Texts.h"
#include "ui/track/TimeFieldAccessible.h"

namespace vt::ui {

bool TimeEditField::event(QEvent* event) {
    // The window binds Escape (stop playback); in this field it closes the field instead.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TimeEditField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            emit Finished(false);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit Finished(true);
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

void TimeEditField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Leaving the field applies it, as a form field does; a popup (its own menu) does not.
    if (event->reason() != Qt::PopupFocusReason) emit Finished(true);
}

SelectionTimeEdits::SelectionTimeEdits(const TrackViewModel& model, QLabel* start, QLabel* end, QLabel* length,
                                       Apply apply, QObject* parent)
    : QObject(parent), model_(model), labels_{start, end, length}, apply_(std::move(apply)) {
    connect(&model, &TrackViewModel::selectionChanged, this, &SelectionTimeEdits::ShowSelectionTexts);
    static constexpr std::array<const char*, 3> kNames{text::kLabelStartTime, text::kLabelEndTime, text::kLabelLengthTime};
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        QLabel* label = labels_[i];
        if (!label) continue;
        instructions_[i] = label->toolTip();
        label->installEventFilter(this);
        label->setFocusPolicy(Qt::TabFocus);
        label->setCursor(Qt::IBeamCursor);
        // Named as its label says, not by its tip, which changes with the time.
        label->setProperty(kNameProperty, kNames[i]);
        TimeFieldAccessible::Expose(label, this, static_cast<TimeField>(i));
    }
    ShowSelectionTexts();
}

namespace {
// The text of `field` among the three.
const QString& TextOf(const SelectionTexts& texts, TimeField field) {
    switch (field) {
        case TimeField::Start: return texts.start;
        case TimeField::End: return texts.end;
        case TimeField::Length: break;
    }
    return texts.length;
}
}  // namespace

QString SelectionTimeEdits::exactText(TimeField field) const { return TextOf(model_.exactTexts(), field); }

void SelectionTimeEdits::ShowSelectionTexts() {
    const SelectionTexts& texts = model_.selectionTexts();
    const SelectionTexts exactTexts = model_.exactTexts();
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        QLabel* label = labels_[i];
        if (!label) continue;
        const auto field = static_cast<TimeField>(i);
        const QString& shown = TextOf(texts, field);
        const QString& exact = TextOf(exactTexts, field);
        // Before the model has a selection the layout's "00:00.00" stays.
        if (!shown.isEmpty()) label->setText(shown);
        label->setToolTip(instructions_[i].isEmpty() ? exact : exact + QLatin1Char('\n') + instructions_[i]);
        TimeFieldAccessible::TellChanged(label, exact);
    }
}

SelectionTimeEdits::~SelectionTimeEdits() {
    for (const auto& label : labels_) {
        if (label) label->removeEventFilter(this);
    }
    delete field_;
}

bool SelectionTimeEdits::eventFilter(QObject* watched, QEvent* event) {
    std::size_t index = 0;
    while (index < labels_.size() && labels_[index].data() != watched) ++index;
    if (index == labels_.size()) return false;
    const auto field = static_cast<TimeField>(index);
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Open(field);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            Open(field);
            return true;
        }
    }
    return false;
}

void SelectionTimeEdits::Open(TimeField which) {
    QLabel* label = labels_[static_cast<std::size_t>(which)];
    if (!label || !label->isEnabled() || !label->parentWidget()) return;
    if (field_) Close(false);
    openField_ = which;
    lastRefusal_.clear();
    auto* field = new TimeEditField(label->parentWidget());
    field_ = field;
    field->setObjectName(label->objectName() + QStringLiteral("_edit"));
    field->setAccessibleName(label->accessibleName());
    field->setAccessibleDescription(label->accessibleDescription());
    field->setFont(label->font());
    field->setAlignment(label->alignment());
    // The exact time, not the shortened text: what was typed to the millisecond shows again.
    openedWith_ = exactText(which);
    field->setText(openedWith_);
    // Over the text, right edges aligned, wide enough for a time with thousandths.
    const int wanted = field->fontMetrics().horizontalAdvance(QStringLiteral("0000:00.000")) + 8;
    QRect area = label->geometry();
    if (area.width() < wanted) area.setLeft(area.right() + 1 - wanted);
    area.setHeight(std::max(area.height(), field->sizeHint().height()));
    field->setGeometry(area);
    connect(field, &TimeEditField::Finished, this, &SelectionTimeEdits::Close);
    // Tab from the field goes on where Tab from its text would: start, end, length.
    QWidget::setTabOrder(label, field);
    field->show();
    field->raise();
    field->selectAll();
    field->setFocus(Qt::OtherFocusReason);
}

void SelectionTimeEdits::Close(bool apply) {
    if (!field_) return;
    // Taken off first: closing moves the focus, whose loss would close it again.
    TimeEditField* field = field_;
    field_ = nullptr;
    field->disconnect(this);
    QLabel* label = labels_[static_cast<std::size_t>(openField_)];
    const QString typed = field->text();
    // Closed by a key, the keyboard goes back to the text; closed by a click elsewhere, it
    // stays where the click put it.
    const bool hadFocus = field->hasFocus();
    field->hide();
    field->deleteLater();
    if (hadFocus && label && label->isVisible()) label->setFocus(Qt::OtherFocusReason);
    if (!apply || !label || typed == openedWith_) return;
    (void)Take(openField_, typed);
}

bool SelectionTimeEdits::Take(TimeField which, const QString& typed) {
    lastRefusal_ = apply_ ? apply_(which, typed) : QString();
    if (lastRefusal_.isEmpty()) return true;
    // Below the lowest of the three texts, so that the reason hides none of them.
    QLabel* label = labels_[static_cast<std::size_t>(which)];
    if (!label) return false;
    int below = label->mapToGlobal(QPoint(0, label->height())).y();
    for (const auto& other : labels_) {
        if (other && other->isVisible()) below = std::max(below, other->mapToGlobal(QPoint(0, other->height())).y());
    }
    QToolTip::showText(QPoint(label->mapToGlobal(QPoint(0, 0)).x(), below), lastRefusal_, label);
    return false;
}

}  // namespace vt::ui
