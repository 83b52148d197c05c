#pragma once
// Shows the crash-catching and crash-report messages in a message box when a display is
// there, else on stderr. It may be called before the application object exists (start-up)
// and in the crash reporter process; it then makes an application object of its own. The
// messages are shown in the window's language (ui/look/Language).

#include <QMessageBox>

#include <memory>
#include <string>

#include "crash/MessageSink.h"

namespace vt {

class MessageBoxSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& caption, const std::string& text) override;
    // False without a display: a box nobody can see would wait for ever.
    static bool CanShowWindows();
    // The box ShowMessage shows (a QApplication must exist): the text as plain text.
    static std::unique_ptr<QMessageBox> BuildBox(const std::string& caption, const std::string& text);
};

}  // namespace vt
