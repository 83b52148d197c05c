#pragma once
// The two texts every HTTP request object keeps: the reason of its last failure and a response
// text for callers that keep one. Both are UTF-8.

#include <cstdarg>
#include <string>

namespace vt {

class CUniteBase {
public:
    virtual ~CUniteBase() = default;

    // printf-style; the text replaces the previous one.
    void SetLastError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& LastError() const { return m_strLastError; }
    void ClearLastError() { m_strLastError.clear(); }

    void SetResponse(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const std::string& Response() const { return m_strResponse; }
    void ClearResponse() { m_strResponse.clear(); }

private:
    std::string m_strLastError;
    std::string m_strResponse;
};

// Formats into `out`. When the format cannot be measured or written, `out` receives a text
// naming the failed step and `operation` instead.
void FormatText(std::string& out, const char* operation, const char* format, std::va_list args);

}  // namespace vt
