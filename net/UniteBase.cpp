/*
 * Formats printf-style text in two passes, one that measures and one that writes, and keeps the
 * result as an object's last error or response.
 */
#include "net/UniteBase.h"

#include <cstdio>

namespace vt {

void FormatText(std::string& out, const char* operation, const char* format, std::va_list args) {
    std::va_list measureArgs;
    // The measuring pass uses up its list, so it gets a copy and `args` stays fresh for the second
    // pass.
    va_copy(measureArgs, args);
    const int length = std::vsnprintf(nullptr, 0, format, measureArgs);
    va_end(measureArgs);
    if (length < 0) {
        out = std::string("Err:_vsctprintf,") + operation;
        return;
    }
    // Built apart from `out`, because an argument may point into the text being replaced, as in
    // SetLastError("x: %s", LastError().c_str()).
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra byte is for the terminator: "abc" measures 3 and needs 4.
    if (std::vsnprintf(text.data(), text.size() + 1, format, args) != length) {
        out = std::string("Err:_stprintf_s,") + operation + ",-1";
        return;
    }
    out = std::move(text);
}

void CUniteBase::SetLastError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    FormatText(m_strLastError, "CUniteBase::SetLastError", format, args);
    va_end(args);
}

void CUniteBase::SetResponse(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    FormatText(m_strResponse, "CUniteBase::SetResponse", format, args);
    va_end(args);
}

}  // namespace vt
