/*
 * Turns name and value pairs into one form body. The pairs are sorted while still raw, then each
 * side is escaped and appended, so the separators written here are the only bare "&" and "=" in
 * the result.
 */
#include "net/FormBody.h"

#include <algorithm>

namespace vt {

std::string UrlEncodeFormValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        // Where plain char is signed, a UTF-8 byte is negative and its shift would index before
        // kHex; as unsigned, 0xE6 gives "%E6".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string BuildFormBody(std::vector<std::pair<std::string, std::string>> fields) {
    // Stable, so fields sharing a name keep the caller's order.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += UrlEncodeFormValue(name);
        body += '=';
        body += UrlEncodeFormValue(value);
    }
    return body;
}

}  // namespace vt
