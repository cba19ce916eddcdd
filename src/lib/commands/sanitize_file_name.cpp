#include "lib/commands/sanitize_file_name.hpp"

#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

bool kept(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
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
    return safe;
}

}  // namespace kalvo
