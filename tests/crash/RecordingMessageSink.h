#pragma once
// A message sink that keeps every message for the test to read.

#include <string>
#include <utility>
#include <vector>

#include "crash/MessageSink.h"

namespace vt::test {

class RecordingMessageSink final : public IMessageSink {
public:
    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.emplace_back(caption, text);
    }
    std::vector<std::pair<std::string, std::string>> messages;
};

}  // namespace vt::test
