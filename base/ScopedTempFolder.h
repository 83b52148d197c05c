#pragma once
// A private folder under $TMPDIR (else /tmp), removed with everything in it when destroyed.

#include <filesystem>
#include <string>

namespace vt {

class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& prefix = "vellumtone");
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;
    ~ScopedTempFolder();

    bool valid() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // Why the folder could not be made (an errno value), when not valid().
    int error() const { return error_; }
    // The folder it is made in: $TMPDIR, else /tmp.
    static std::filesystem::path Base();

private:
    std::filesystem::path path_;
    int error_ = 0;
};

}  // namespace vt
