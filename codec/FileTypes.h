#pragma once
// The accepted input types: one table from extension to FileTypeCode.

#include <cstdint>
#include <span>
#include <string_view>

namespace vt {

using FileTypeCode = std::uint8_t;

// Stored in session journals: no code changes its meaning, so types added after this value
// was chosen have codes above it.
inline constexpr FileTypeCode kUnsupportedFileType = 28;

struct AcceptedFileType {
    std::string_view extension;  // lower case, without the dot
    FileTypeCode code;
    // The desktop's MIME types for files with this extension, ';'-separated (shared-mime-info's
    // names); the desktop entry's MimeType line is made from these.
    std::string_view mimeTypes;
};

// Every accepted type, in code order.
std::span<const AcceptedFileType> AcceptedFileTypes();

// Whether `code` is the code of an accepted type (kUnsupportedFileType is not).
bool IsAcceptedFileTypeCode(int code);

// The code of the text after the last '.' of the whole path, compared in lower case;
// kUnsupportedFileType when there is no '.' or the extension is not accepted.
FileTypeCode GetFileTypeCode(std::string_view path);

inline bool IsSupportedFileType(std::string_view path) { return GetFileTypeCode(path) != kUnsupportedFileType; }

}  // namespace vt
