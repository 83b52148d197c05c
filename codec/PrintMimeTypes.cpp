// Prints the MIME types of every accepted file type as a desktop entry's list
// ("audio/mpeg;audio/x-wav;...;"). The build writes the desktop entry's MimeType line with it,
// so the launcher offers the editor for exactly the types it opens.
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "codec/FileTypes.h"

int main() {
    std::vector<std::string> types;
    std::set<std::string, std::less<>> seen;
    for (const auto& accepted : vt::AcceptedFileTypes()) {
        std::string_view rest = accepted.mimeTypes;
        while (!rest.empty()) {
            const auto end = rest.find(';');
            const std::string type(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (seen.insert(type).second) types.push_back(type);
        }
    }
    for (const auto& type : types) std::cout << type << ';';
    std::cout << '\n';
    return 0;
}
