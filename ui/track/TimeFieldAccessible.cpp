/*
 * Presents a label to assistive technology as an editable text whose content is read from, and
 * written back to, a SelectionTimeEdits. Expose stores that object and the field on the label as
 * properties, and Factory reads them when Qt asks for the label's interface. The interface keeps
 * no text of its own: reads fetch the exact time afresh and edits go through Take. TellChanged
 * reports new times, with the last one told kept on the label.
 */
#include "ui/track/TimeFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>

#include <algorithm>

#include "ui/track/SelectionTimeEdits.h"

namespace vt::ui::TimeFieldAccessible {

namespace {

// The label's properties naming its edits object and which time it shows.
constexpr const char* kEditsProperty = "vtTimeEdits";
constexpr const char* kFieldProperty = "vtTimeField";
// The exact time last told to assistive technology.
constexpr const char* kToldProperty = "vtTimeTold";

class TimeFieldInterface : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    TimeFieldInterface(QLabel* label, SelectionTimeEdits* edits, TimeField field)
        : QAccessibleWidget(label, QAccessible::EditableText), edits_(edits), field_(field) {}

    QString text(QAccessible::Text t) const override {
        // Only the value is replaced here; the name, description and other kinds still come from
        // the widget.
        if (t == QAccessible::Value) return Exact();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        return s;
    }
    // Each base sits at its own address within the object, so the pointer has to be cast to the
    // requested interface before it becomes a void*.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text: the exact time; there is no selection or cursor within it until it is opened.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive: 3 to 5 of "00:12.345" is "12".
    QString text(int start, int end) const override { return Exact().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Exact().size()); }
    // Single characters are not located: the whole widget's rectangle stands for each of them.
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing: the changed text is taken as a typed time.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    // An insertion replaces an empty range, so that all three edits share the clamping in
    // replaceText.
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        if (!edits_) return;
        QString changed = Exact();
        start = std::clamp(start, 0, static_cast<int>(changed.size()));
        // Clamped from the already clamped start, so the length below is never negative. Replacing
        // 3 to 5 of "00:12.345" with "20" hands "00:20.345" to Take.
        end = std::clamp(end, start, static_cast<int>(changed.size()));
        changed.replace(start, end - start, text);
        (void)edits_->Take(field_, changed);
    }

private:
    QString Exact() const { return edits_ ? edits_->exactText(field_) : QString(); }

    // Becomes null when the edits object is destroyed; the text is then empty and edits do
    // nothing.
    QPointer<SelectionTimeEdits> edits_;
    TimeField field_;
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (!label) return nullptr;
    auto* edits = qobject_cast<SelectionTimeEdits*>(label->property(kEditsProperty).value<QObject*>());
    // Labels that were never exposed lack the property and end here; null leaves them to Qt's
    // other factories and its own interface.
    if (!edits) return nullptr;
    return new TimeFieldInterface(label, edits, static_cast<TimeField>(label->property(kFieldProperty).toInt()));
}

}  // namespace

void Expose(QLabel* label, SelectionTimeEdits* edits, TimeField field) {
    // The static's initializer runs on the first call only, so one factory serves all the labels.
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
    // Both properties must be set before the query below, which may already run Factory for this
    // label.
    label->setProperty(kEditsProperty, QVariant::fromValue<QObject*>(edits));
    label->setProperty(kFieldProperty, static_cast<int>(field));
    // An interface made before (the label's texts and tip being set announce it) would stay a
    // plain label's.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
    // Once the plain interface is deleted, the next query builds a new one through Factory. One
    // that is already a TimeFieldInterface stays.
    if (made && !dynamic_cast<TimeFieldInterface*>(made)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void TellChanged(QLabel* label, const QString& exact) {
    const QString before = label->property(kToldProperty).toString();
    if (before == exact) return;
    // Recorded even when nothing listens, so that a reader started later is told the right
    // previous text.
    label->setProperty(kToldProperty, exact);
    if (!QAccessible::isActive()) return;
    // A screen reader hears a text field's change as its text replaced.
    QAccessibleTextUpdateEvent event(label, 0, before, exact);
    QAccessible::updateAccessibility(&event);
}

}  // namespace vt::ui::TimeFieldAccessible
