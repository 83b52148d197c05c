#pragma once
// Where long jobs report progress. Called on the job's own thread; implementations must
// return at once (the editor posts an event, the CLI draws a bar).

#include <cstdint>
#include <string>

namespace vt {

class IProgressHandler {
public:
    virtual ~IProgressHandler() = default;
    // Decoding (import and insert): bytes done of the expected total.
    virtual void OnProgress(const std::string& sourcePath, std::int64_t done, std::int64_t total) = 0;
    // Encoding (export): bytes of the version read of its size.
    virtual void OnProgressEx(const std::string& sourcePath, std::int64_t done, std::int64_t total) = 0;
};

// The percentage a report stands for; a total of 0 counts as finished.
inline int ProgressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) return 100;
    if (done >= total) return 100;
    return static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

}  // namespace vt
