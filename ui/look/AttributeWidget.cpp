/*
 * Routes each changed dynamic property to SetAttribute, which handles the background itself and
 * offers other names to the subclass.
 */
#include "ui/look/AttributeWidget.h"

#include "ui/look/Attributes.h"

namespace vt::ui {

AttributeWidget::AttributeWidget(QWidget* parent, QColor background) : QWidget(parent), background_(background) {}

bool AttributeWidget::SetAttribute(const QString& name, const QString& value) {
    if (name.compare(QLatin1String("colorBkgnd"), Qt::CaseInsensitive) == 0) {
        background_ = QColor(value);
    } else if (!SetOwnAttribute(name, value)) {
        return false;
    }
    update();
    return true;
}

bool AttributeWidget::event(QEvent* event) {
    QString name, value;
    // The result is ignored: a property the widget does not know is no error, and QWidget still
    // receives the event.
    if (DynamicAttribute(this, event, name, value)) SetAttribute(name, value);
    return QWidget::event(event);
}

}  // namespace vt::ui
