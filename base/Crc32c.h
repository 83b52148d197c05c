#pragma once
// CRC-32C (Castagnoli), the checksum the session journal seals its slots with: it finds
// every burst of errors up to 32 bits and any torn block, where a plain hash only makes a
// match unlikely.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vt {

// The checksum of `size` bytes, continued from `crc` (the value of the bytes before; 0 to
// start), so a range with a hole in it is summed in two calls.
std::uint32_t Crc32c(const void* data, std::size_t size, std::uint32_t crc = 0);
inline std::uint32_t Crc32c(std::string_view text, std::uint32_t crc = 0) { return Crc32c(text.data(), text.size(), crc); }

}  // namespace vt
