#pragma once
// A one-line progress bar on stderr, redrawn only when the percentage changes.

#include <atomic>
#include <string>

#include "codec/ProgressHandler.h"

namespace vt::cli {

class TerminalProgress final : public IProgressHandler {
public:
    explicit TerminalProgress(std::string label) : label_(std::move(label)) {}
    ~TerminalProgress() override { Finish(); }

    void OnProgress(const std::string&, std::int64_t done, std::int64_t total) override { Draw(done, total); }
    void OnProgressEx(const std::string&, std::int64_t done, std::int64_t total) override { Draw(done, total); }
    // Ends the line if a bar was drawn.
    void Finish();

private:
    void Draw(std::int64_t done, std::int64_t total);

    std::string label_;
    std::atomic<int> shown_{-1};
};

}  // namespace vt::cli
