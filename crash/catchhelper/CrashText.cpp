/*
 * Builds the crash text in a fixed buffer and writes it out with plain write calls, using neither
 * heap nor stdio. Every append ends in Put, which drops what no longer fits, so a long text is cut
 * at 1024 bytes. A full buffer has no terminator, so readers must go by size().
 */
#include "crash/catchhelper/CrashText.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vt::catchhelper {

void CrashText::Put(char c) {
    if (m_length < sizeof m_buffer) m_buffer[m_length++] = c;
}

CrashText& CrashText::Append(const char* text) {
    while (text && *text) Put(*text++);
    return *this;
}

CrashText& CrashText::AppendDecimal(long long value) {
    char digits[24];
    int count = 0;
    // Negate digit by digit so the smallest value does not overflow.
    const bool negative = value < 0;
    // Digits come out lowest first and are put in reverse: -120 stores 0, 2, 1 and gives "-120".
    // Testing at the end lets zero yield one digit.
    do {
        const long long digit = value % 10;
        digits[count++] = static_cast<char>('0' + (negative ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) Put('-');
    while (count > 0) Put(digits[--count]);
    return *this;
}

CrashText& CrashText::AppendHex(std::uintptr_t value) {
    static constexpr char kHex[] = "0123456789abcdef";
    // Two hex digits per byte are enough for the largest value; 0x1f stores f, 1 and reads "0x1f".
    char digits[2 * sizeof value];
    int count = 0;
    do {
        digits[count++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    Append("0x");
    while (count > 0) Put(digits[--count]);
    return *this;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes also counts as refusal, otherwise the loop could spin for ever.
        if (written <= 0) return false;
        // write may take only part of the data, so the next round continues behind it.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace vt::catchhelper
