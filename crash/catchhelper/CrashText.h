#pragma once
// A fixed-size text built without allocating, for use inside a signal handler.

#include <cstddef>
#include <cstdint>

namespace vt::catchhelper {

class CrashText {
public:
    CrashText& Append(const char* text);
    CrashText& AppendDecimal(long long value);
    CrashText& AppendHex(std::uintptr_t value);

    const char* data() const { return m_buffer; }
    std::size_t size() const { return m_length; }

private:
    void Put(char c);

    char m_buffer[1024] = {};
    std::size_t m_length = 0;
};

// "SIGSEGV" and so on for the caught signals, "signal" for any other.
const char* SignalName(int signal);

// Writes all of `size` bytes, going on after interruptions; false when the descriptor refuses.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace vt::catchhelper
