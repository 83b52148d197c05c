/*
 * Prints each message to stderr and flushes it before returning.
 */
#include "crash/MessageSink.h"

#include <cstdio>

namespace vt {

void StderrMessageSink::ShowMessage(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace vt
