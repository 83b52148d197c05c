#include <gtest/gtest.h>

#include <string>

#include "base/Crc32c.h"

namespace vt {
namespace {

// The check value of CRC-32C and its known empty and zero answers; a range summed in two
// calls, as the journal sums a slot around its checksum, gives the same.
TEST(Crc32cTest, KnownAnswersAndARangeSummedInParts) {
    EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);
    EXPECT_EQ(Crc32c(""), 0u);
    EXPECT_EQ(Crc32c(std::string(32, '\0')), 0x8A9136AAu);
    const std::string text = "vellumtone-session-journal 3\nsequence 12\n" + std::string(700, 'x');
    for (const std::size_t split : {std::size_t{0}, std::size_t{3}, std::size_t{9}, text.size()}) {
        EXPECT_EQ(Crc32c(text.substr(split), Crc32c(text.substr(0, split))), Crc32c(text)) << split;
    }
}

}  // namespace
}  // namespace vt
