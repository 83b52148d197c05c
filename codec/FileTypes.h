#pragma once
// The accepted input types: one table from extension to FileTypeCode.

#include <cstdint>
#include <string_view>

namespace vt {

using FileTypeCode = std::uint8_t;

inline constexpr FileTypeCode kUnsupportedFileType = 28;

// The code of the text after the last '.' of the whole path, compared in lower case;
// kUnsupportedFileType when there is no '.' or the extension is not accepted.
FileTypeCode GetFileTypeCode(std::string_view path);

inline bool IsSupportedFileType(std::string_view path) { return GetFileTypeCode(path) != kUnsupportedFileType; }

}  // namespace vt
