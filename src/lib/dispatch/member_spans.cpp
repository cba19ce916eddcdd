/*
 * Finds where each top-level member of a JSON object lies in its text without building any values.
 * top_level_members walks over keys and values by position, and cut_out then replaces one such
 * span. The scan measures more than it validates: scalars and nested content are not checked, so
 * the text still has to go through a real parser. The spans hold views and offsets into the text,
 * which must outlive them.
 */
#include "lib/dispatch/member_spans.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "lib/json/reader.hpp"

namespace kalvo::dispatch {
namespace {

std::size_t skip_blanks(std::string_view text, std::size_t pos) {
    while (pos < text.size() && json::is_space(text[pos])) ++pos;
    // Gives text.size() when only blanks are left, so callers compare the position with the size
    // before they read.
    return pos;
}

// From an opening quote to one past its closing quote, or npos.
std::size_t skip_string(std::string_view text, std::size_t pos) {
    for (++pos; pos < text.size(); ++pos) {
        if (text[pos] == '\\') {
            // The character after a backslash is passed over unseen, so an escaped quote does not
            // end the string.
            ++pos;
        } else if (text[pos] == '"') {
            return pos + 1;
        }
    }
    return std::string_view::npos;
}

// Whether none of the 8 bytes at `p` can open or close a string or a
// container: all below 0x40 and none a quotation mark. A long array of
// numbers is mostly such runs.
bool plain_run(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // A set bit here means a byte of 0x40 or more, which covers all four brackets.
    if (word & 0xC0C0C0C0C0C0C0C0ull) return false;
    const std::uint64_t quotes = word ^ (kOnes * '"');
    // The XOR turns a quotation mark into 0, and 0 - 1 borrows into the high bit. For "1" it gives
    // 0x13, then 0x12, with the high bit clear.
    return ((quotes - kOnes) & ~quotes & kHighs) == 0;
}

std::size_t skip_value(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return std::string_view::npos;
    const char first = text[pos];
    if (first == '"') return skip_string(text, pos);
    if (first == '[' || first == '{') {
        std::size_t depth = 0;
        while (pos < text.size()) {
            // Jumping is sound only outside strings, which are skipped whole below, and only with
            // 8 readable bytes left; the tail goes byte by byte.
            if (pos + 8 <= text.size() && plain_run(text.data() + pos)) {
                pos += 8;
                continue;
            }
            const char c = text[pos];
            if (c == '"') {
                pos = skip_string(text, pos);
                if (pos == std::string_view::npos) return pos;
                continue;
            }
            if (c == '[' || c == '{') ++depth;
            // Depth counts brackets of both kinds together and does not pair them; a mismatch is
            // left to whoever parses the span.
            if ((c == ']' || c == '}') && --depth == 0) return pos + 1;
            ++pos;
        }
        return std::string_view::npos;
    }
    // A scalar runs up to the next delimiter. If there is nothing before it, begin equals end, and
    // top_level_members gives up.
    while (pos < text.size() && text[pos] != ',' && text[pos] != '}' && text[pos] != ']' && !json::is_space(text[pos])) {
        ++pos;
    }
    return pos;
}

}  // namespace

std::optional<std::vector<MemberSpan>> top_level_members(std::string_view text) {
    std::vector<MemberSpan> members;
    std::size_t pos = skip_blanks(text, 0);
    if (pos >= text.size() || text[pos] != '{') return std::nullopt;
    pos = skip_blanks(text, pos + 1);
    // An empty object is an empty list, distinct from no value, which means that the text could
    // not be followed.
    if (pos < text.size() && text[pos] == '}') return members;
    while (true) {
        if (pos >= text.size() || text[pos] != '"') return std::nullopt;
        const std::size_t key_end = skip_string(text, pos);
        if (key_end == std::string_view::npos) return std::nullopt;
        MemberSpan member;
        // The 2 stands for both quotes: in {"ab":1} the key opens at 1 and ends at 5, so 2
        // characters are taken from 2.
        member.raw_key = text.substr(pos + 1, key_end - pos - 2);
        pos = skip_blanks(text, key_end);
        if (pos >= text.size() || text[pos] != ':') return std::nullopt;
        member.value_begin = skip_blanks(text, pos + 1);
        member.value_end = skip_value(text, member.value_begin);
        if (member.value_end == std::string_view::npos || member.value_end == member.value_begin) return std::nullopt;
        members.push_back(member);
        pos = skip_blanks(text, member.value_end);
        if (pos >= text.size()) return std::nullopt;
        // Text after the closing brace is not examined; cut_out keeps it, so a later parse still
        // sees it.
        if (text[pos] == '}') return members;
        if (text[pos] != ',') return std::nullopt;
        pos = skip_blanks(text, pos + 1);
    }
}

std::string cut_out(std::string_view text, std::size_t begin, std::size_t end, std::string_view replacement) {
    std::string out;
    // Needs begin <= end <= text.size(). Cutting 5 to 10 from {"b":[1,2]} with "[]" leaves 11 - 5
    // + 2 = 8 characters, {"b":[]}.
    out.reserve(text.size() - (end - begin) + replacement.size());
    out.append(text.substr(0, begin));
    out.append(replacement);
    out.append(text.substr(end));
    return out;
}

}  // namespace kalvo::dispatch
