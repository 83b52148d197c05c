#pragma once
// The crash observer: sends the crash text to the log service and shows its answer, which is
// also kept in a new file of the log folder. The answer counts only when it is a receipt: a
// 2xx status (redirects are not followed) with UTF-8 text that is not blank; anything else is
// a failure whose notice says what the server answered, and no log is written. Without a log
// service address the crash text itself is kept there and nothing is sent.

#include <cstddef>
#include <string>

#include "crash/DumpCatchInterface.h"
#include "crash/MessageSink.h"

namespace vt {

// The log service address: $VELLUMTONE_LOG_URL when set (even to an empty text), else the
// build setting. Empty means no upload.
std::string LogServiceAddress();

// `text` with the user's home folder `home` at the start of a path written as "~": file names
// in a report say nothing of who the user is. A home of "/" or none changes nothing.
std::string WithHomeAsTilde(const std::string& text, const std::string& home);

// The longest answer of the log service that is read; a longer one is a failed upload.
inline constexpr std::size_t kMaxReportReplyBytes = 64 * 1024;

class CBLLDumpCatchUpload final : public CDumpCatchObserverBase {
public:
    explicit CBLLDumpCatchUpload(IMessageSink& sink) : m_sink(sink) {}

    int OnDumpCatch(const std::string& text) override;

private:
    IMessageSink& m_sink;
};

}  // namespace vt
