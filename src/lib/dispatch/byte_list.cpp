#include "lib/dispatch/byte_list.hpp"

#include "lib/platform/memory.hpp"

namespace kalvo::dispatch {
namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_plain_byte_list(std::string_view array_text) {
    const char* p = array_text.data();
    const char* const end = p + array_text.size();
    if (p == end || *p != '[') return std::nullopt;
    ++p;
    while (p != end && is_blank(*p)) ++p;

    // Every element takes at least two bytes of text ("0," or "0]").
    std::vector<std::uint8_t> bytes;
    bytes.reserve(array_text.size() / 2);
    platform::prefer_huge_pages(bytes.data(), bytes.capacity());
    if (p != end && *p == ']') {
        ++p;
    } else {
        while (true) {
            if (p == end || !is_digit(*p)) return std::nullopt;
            unsigned value = static_cast<unsigned>(*p++ - '0');
            if (value != 0) {
                for (int more = 0; more < 2 && p != end && is_digit(*p); ++more) {
                    value = value * 10 + static_cast<unsigned>(*p++ - '0');
                }
            }
            if (value > 255 || (p != end && is_digit(*p))) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(value));

            if (p != end && *p == ',') {
                ++p;
                while (p != end && is_blank(*p)) ++p;
                continue;
            }
            while (p != end && is_blank(*p)) ++p;
            if (p == end) return std::nullopt;
            if (*p == ']') {
                ++p;
                break;
            }
            if (*p != ',') return std::nullopt;
            ++p;
            while (p != end && is_blank(*p)) ++p;
        }
    }
    if (p != end) return std::nullopt;
    return bytes;
}

}  // namespace kalvo::dispatch
