#pragma once
// Accepts files dragged from a file manager onto the drop page. Installed on the page's
// windows only, so nothing can be dropped while the editor page is shown.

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

    // Registers the target on every descendant of `root` whose "dropId" is 2001 to 2009.
    static void RegisterOn(QWidget* root, IFileDropHandler* handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IFileDropHandler* handler_;
};

}  // namespace vt::ui
