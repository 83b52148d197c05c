#pragma once
// The one form of a failure's message: "cannot <verb> <path>: <reason>".

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace vt {

// An anchored path of a held folder written as the real folder (base/PinnedFolder.h).
std::string ShownPath(const std::filesystem::path& path);

inline std::string CannotMessage(std::string_view verb, const std::filesystem::path& path, std::string_view reason) {
    std::string message = "cannot ";
    message.append(verb).append(" ").append(ShownPath(path));
    if (!reason.empty()) message.append(": ").append(reason);
    return message;
}

// The reason a system call gave, for CannotMessage.
inline std::string_view ErrnoText(int error = errno) { return std::strerror(error); }

}  // namespace vt
