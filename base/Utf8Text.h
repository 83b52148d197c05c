#pragma once
// UTF-8 checks and repair for text that comes from outside: tags of the files the user opens,
// file names, a server's answer.

#include <string>
#include <string_view>

namespace vt {

// True when `text` is well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF, no sequence cut short).
bool IsValidUtf8(std::string_view text);

// `text` as valid UTF-8 without control characters, as a tag is written: each invalid sequence
// (its longest start that could still have been valid, else one byte) becomes U+FFFD, and
// every control character (C0, DEL, C1) but tab and line feed is removed. Valid text without
// such controls stays byte for byte.
std::string RepairedUtf8Text(std::string_view text);

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string CutAtCharacter(std::string_view text, std::size_t bytes);

}  // namespace vt
