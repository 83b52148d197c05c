#pragma once
// The description of the working audio, copied whole wherever it is passed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "codec/FileTypes.h"

namespace vt {

struct AudioInfo {
    std::filesystem::path pcmPath;     // the version file the import wrote
    std::filesystem::path sourcePath;  // the imported file
    std::int64_t sourceSize = 0;       // its size in bytes
    std::map<std::string, std::string> tags;
    FileTypeCode formatCode = kUnsupportedFileType;
    std::int64_t frames = 0;  // decoded frames per channel
    int sampleRate = 0;
    int bitsPerSample = 0;
    int channels = 0;
    std::string fileName;          // the source's file name with extension
    std::string title;             // copy of fileName
    std::filesystem::path folder;  // the source's folder
    bool decoded = false;          // set once the import completed
};

// A range of a version file in 16-bit sample units of the interleaved stream: [start, end).
struct SampleSpan {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t size() const { return end - start; }
    bool empty() const { return end <= start; }
    friend bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

}  // namespace vt
