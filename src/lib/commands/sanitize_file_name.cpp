#include "lib/commands/sanitize_file_name.hpp"

#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

bool kept(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Windows opens a device, not a file, for these names, whatever follows the
// first dot and in any case: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9.
bool names_a_device(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::string sanitize_file_name(std::string_view requested) {
    std::string safe;
    safe.reserve(requested.size());
    std::size_t pos = 0;
    while (pos < requested.size()) {
        const char32_t c = next_utf8_char(requested, pos);
        safe += kept(c) ? static_cast<char>(c) : '_';
    }
    if (safe.find_first_not_of('.') == std::string::npos) return "document.bin";
    if (names_a_device(safe)) safe.front() = '_';
    return safe;
}

}  // namespace kalvo
