#pragma once
// Where the network and crash-report code shows its messages. The editor supplies a sink that
// opens a message box; without a display the messages go to stderr.
// A sink used by the crash observer is called in the reporter process, a copy of the program
// made when the observer was registered: it may use only what existed at that moment (for a
// message box it creates its own application object there).

#include <string>

namespace vt {

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // Shows `text` under `caption` and returns when the user has seen it (a modal box blocks).
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
};

// Writes "caption: text" and a new line to stderr.
class StderrMessageSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& caption, const std::string& text) override;
};

}  // namespace vt
