#pragma once
// The crash observer: sends the crash text to the log service and shows its answer, which is
// also kept in a new file of the log folder. Without a log service address the crash text
// itself is kept there and nothing is sent.

#include <string>

#include "crash/DumpCatchInterface.h"
#include "crash/MessageSink.h"

namespace vt {

// The log service address: $VELLUMTONE_LOG_URL when set (even to an empty text), else the
// build setting. Empty means no upload.
std::string LogServiceAddress();

class CBLLDumpCatchUpload final : public CDumpCatchObserverBase {
public:
    explicit CBLLDumpCatchUpload(IMessageSink& sink) : m_sink(sink) {}

    int OnDumpCatch(const std::string& text) override;

private:
    IMessageSink& m_sink;
};

}  // namespace vt
