#pragma once
// A widget of the waveform panel that its layout configures through attributes: the
// background colour under "colorBkgnd", and names of its own that the widget takes itself.

#include <QColor>
#include <QString>
#include <QWidget>

namespace vt::ui {

class AttributeWidget : public QWidget {
public:
    AttributeWidget(QWidget* parent, QColor background);

    // "colorBkgnd" or one of the widget's own names, in any case; false for other names.
    // The widget repaints after a change.
    bool SetAttribute(const QString& name, const QString& value);

protected:
    // The widget's own attributes; false for names it does not take.
    virtual bool SetOwnAttribute(const QString& name, const QString& value) = 0;
    const QColor& background() const { return background_; }
    // Hands the layout's attributes, which arrive as dynamic properties, to SetAttribute.
    bool event(QEvent* event) override;

private:
    QColor background_;
};

}  // namespace vt::ui
