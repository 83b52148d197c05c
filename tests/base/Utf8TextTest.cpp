#include <gtest/gtest.h>

#include <string>

#include "base/Utf8Text.h"

namespace vt {
namespace {

// The edges of the encoding: the first and last valid forms of each length kept, the forms
// just past them replaced, one U+FFFD per invalid stretch; the input counts as valid exactly
// when nothing had to be replaced.
TEST(Utf8TextTest, RepairsInvalidSequencesAndControlsAndKeepsValidText) {
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        const char* what;
        std::string in;
        std::string out;
    } const cases[] = {
        {"valid of every length", "a\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
         "a\xc2\xa0\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
        {"other controls go", std::string("a\x00\x01\r\x1f\x7f" "b\xc2\x80\xc2\x9f" "c", 12), "abc"},
        {"overlong two and three bytes", "\xc1\xbf|\xe0\x9f\xbf", r + r + "|" + r + r + r},
        {"surrogate", "\xed\xa0\x80", r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80|\xf5\x80", r + r + r + r + "|" + r + r},
        {"lone continuation", "\x80x", r + "x"},
        {"cut short, once per stretch", "\xf0\x9f\x8e" "a\xe6\x97", r + "a" + r},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepairedUtf8Text(c.in), c.out) << c.what;
        EXPECT_TRUE(IsValidUtf8(c.out)) << c.what;
        EXPECT_EQ(IsValidUtf8(c.in), c.out.find(r) == std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace vt
