#pragma once
// Accepts files dragged from a file manager onto the main window: the drop page, and the
// editor page, where the window asks before the open file is closed.

#include <QObject>
#include <QStringList>

class QWidget;

namespace vt::ui {

class IFileDropHandler {
public:
    virtual ~IFileDropHandler() = default;
    // The local paths of one drop, in the drop's order.
    virtual void OnFilesDropped(const QStringList& paths) = 0;
};

class CDropTarget : public QObject {
public:
    CDropTarget(IFileDropHandler* handler, QObject* parent) : QObject(parent), handler_(handler) {}

    // Registers the target on `root` and every widget in it.
    static void RegisterOn(QWidget* root, IFileDropHandler* handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IFileDropHandler* handler_;
};

}  // namespace vt::ui
