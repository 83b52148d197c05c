/*
 * Computes CRC-32C eight bytes per step from tables built at compile time, then takes the
 * remaining zero to seven bytes singly.
 */
#include "base/Crc32c.h"

#include <array>

namespace vt {

namespace {

// Eight tables, one per byte of a 64-bit word (slicing by 8): a 128 KiB journal takes some
// tens of microseconds.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    constexpr std::uint32_t kReversedPolynomial = 0x82F63B78u;
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kReversedPolynomial : c >> 1;
        t[0][i] = c;
    }
    // t[k][i] is the effect of byte i followed by k zero bytes, so row k needs row k - 1 finished.
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xff];
    }
    return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Undoes the previous call's final inversion, so chained calls carry on the raw register; 0
    // starts it at all ones.
    crc = ~crc;
    while (size >= 8) {
        // Built by shifts, so neither alignment nor the machine's byte order matters.
        const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                         std::uint32_t{p[3]} << 24);
        // p[0] has seven bytes after it, hence table 7; p[7] has none, hence table 0.
        crc = kTables[7][low & 0xff] ^ kTables[6][(low >> 8) & 0xff] ^ kTables[5][(low >> 16) & 0xff] ^
              kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size-- > 0) crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xff];
    return ~crc;
}

}  // namespace vt
