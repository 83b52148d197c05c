#include "base/Utf8Text.h"

namespace vt {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// How many bytes of `text` from `at` form one valid UTF-8 character; 0 when they do not, and
// then `invalid` says how many bytes the invalid sequence takes (at least one).
std::size_t ValidCharacterLength(std::string_view text, std::size_t at, std::size_t& invalid) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    invalid = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    std::size_t i = 1;
    for (; i < length && at + i < text.size(); ++i) {
        if (!(i == 1 ? IsContinuation(byte(i), low, high) : IsContinuation(byte(i)))) break;
    }
    if (i == length) return length;
    invalid = i;
    return 0;
}

// C0 controls but tab and line feed, DEL, and the C1 controls U+0080 to U+009F.
bool IsRemovedControl(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) return (lead < 0x20 && lead != '\t' && lead != '\n') || lead == 0x7F;
    return character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) <= 0x9F;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t invalid = 0;
        const std::size_t length = ValidCharacterLength(text, at, invalid);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string RepairedUtf8Text(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t invalid = 0;
        if (const std::size_t length = ValidCharacterLength(text, at, invalid); length != 0) {
            const std::string_view character = text.substr(at, length);
            if (!IsRemovedControl(character)) repaired += character;
            at += length;
        } else {
            repaired += kReplacement;
            at += invalid;
        }
    }
    return repaired;
}

std::string CutAtCharacter(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    std::size_t end = bytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

}  // namespace vt
