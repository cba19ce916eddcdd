#include "lib/dispatch/byte_list.hpp"

#include <bit>
#include <cstring>

#include "lib/json/reader.hpp"
#include "lib/platform/memory.hpp"

namespace kalvo::dispatch {
namespace {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One element of 1 to 3 digits from 8 readable bytes at `p`, without a branch
// per digit: the digits' count is found from a mask of the non-digit bytes.
// False when the element is anything else (the caller then goes byte by byte).
inline bool element_in_word(const char*& p, unsigned& value) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t t = word ^ 0x3030303030303030ull;  // digits become 0..9
    const std::uint64_t non_digit = (((t & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
    if (non_digit == 0) return false;
    const unsigned length = static_cast<unsigned>(std::countr_zero(non_digit)) / 8;
    if (length == 0 || length > 3) return false;
    if (length > 1 && (t & 0xFF) == 0) return false;  // a leading zero
    const std::uint64_t aligned = t << (8 * (3 - length));
    value = static_cast<unsigned>((aligned & 0xFF) * 100 + ((aligned >> 8) & 0xFF) * 10 + ((aligned >> 16) & 0xFF));
    p += length;
    return true;
}

inline bool element_by_bytes(const char*& p, const char* end, unsigned& value) {
    if (p == end || !is_digit(*p)) return false;
    value = static_cast<unsigned>(*p++ - '0');
    if (value != 0) {
        for (int more = 0; more < 2 && p != end && is_digit(*p); ++more) {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        }
    }
    return !(p != end && is_digit(*p));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_plain_byte_list(std::string_view array_text) {
    const char* p = array_text.data();
    const char* const end = p + array_text.size();
    if (p == end || *p != '[') return std::nullopt;
    ++p;
    while (p != end && json::is_space(*p)) ++p;

    // Every element takes at least two bytes of text ("0," or "0]").
    std::vector<std::uint8_t> bytes;
    bytes.reserve(array_text.size() / 2);
    platform::prefer_huge_pages(bytes.data(), bytes.capacity());
    if (p != end && *p == ']') {
        ++p;
    } else {
        while (true) {
            unsigned value = 0;
            const bool read = end - p >= 8 ? element_in_word(p, value) || element_by_bytes(p, end, value)
                                           : element_by_bytes(p, end, value);
            if (!read || value > 255) return std::nullopt;
            bytes.push_back(static_cast<std::uint8_t>(value));

            if (p != end && *p == ',') {
                ++p;
                while (p != end && json::is_space(*p)) ++p;
                continue;
            }
            while (p != end && json::is_space(*p)) ++p;
            if (p == end) return std::nullopt;
            if (*p == ']') {
                ++p;
                break;
            }
            if (*p != ',') return std::nullopt;
            ++p;
            while (p != end && json::is_space(*p)) ++p;
        }
    }
    if (p != end) return std::nullopt;
    return bytes;
}

}  // namespace kalvo::dispatch
