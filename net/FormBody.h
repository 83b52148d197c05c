#pragma once
// Bodies of application/x-www-form-urlencoded requests.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// Percent-encodes every byte except ASCII letters, digits and "-._~", so "&", "=", "+" and
// UTF-8 text arrive as they were sent.
std::string UrlEncodeFormValue(std::string_view value);

// name=value pairs joined by "&", in ascending byte order of the names, names and values encoded.
std::string BuildFormBody(std::vector<std::pair<std::string, std::string>> fields);

}  // namespace vt
