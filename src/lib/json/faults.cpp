/*
 * Works out the wording and position of a syntax fault by reading the offending token again.
 * describe_fault hands the token's start and the parser's expectation to fault_at, which names the
 * fault itself or goes on to the string, number or literal scanner; located then turns the byte
 * index into line and column. A scanner returns nothing for a token it finds well formed, and its
 * caller then supplies a general fault. An index counts the bytes read, the offending one
 * included, so it doubles as a column counted from 1.
 */
#include "lib/json/faults.hpp"

#include <algorithm>
#include <optional>

#include "lib/text/utf8.hpp"

namespace kalvo::json::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A fault and the byte index at which reading stopped.
struct Fault {
    std::string_view text;
    std::size_t index;
};

// Four hex digits at `i`: the code unit, or -1 (bad digit) / -2 (too short).
long hex4(std::string_view s, std::size_t i) {
    if (i + 4 > s.size()) return -2;
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        int h = hex_value(s[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

constexpr std::string_view eof_string = "EOF while parsing a string";
constexpr std::string_view eof_value = "EOF while parsing a value";

// Expects the opening quote at `start`; reaching the closing one means no fault. Each turn of the
// loop consumes one character or one whole escape, so an escaped quote is not taken for the end of
// the string.
std::optional<Fault> string_fault(std::string_view s, std::size_t start) {
    std::size_t i = start + 1;
    const std::size_t n = s.size();
    while (true) {
        if (i >= n) return Fault{eof_string, n};
        char c = s[i];
        if (c == '"') return std::nullopt;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return Fault{"control character (\\u0000-\\u001F) found while parsing a string", i + 1};
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Decoding moves a copy of the index, so a failure is still placed at the character's
            // first byte.
            std::size_t next = i;
            if (!decode_utf8_char(s, next)) return Fault{"invalid unicode code point", i + 1};
            i = next;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        if (i + 1 >= n) return Fault{eof_string, n};
        char e = s[i + 1];
        if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos) {
            i += 2;
            continue;
        }
        if (e != 'u') return Fault{"invalid escape", i + 2};
        i += 2;
        long unit = hex4(s, i);
        if (unit == -2) return Fault{eof_string, n};
        if (unit == -1) return Fault{"invalid escape", i + 4};
        i += 4;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Fault{"lone leading surrogate in hex escape", i};
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            for (char want : {'\\', 'u'}) {
                if (i >= n) return Fault{eof_string, n};
                if (s[i] != want) return Fault{"unexpected end of hex escape", i + 1};
                ++i;
            }
            long low = hex4(s, i);
            if (low == -2) return Fault{eof_string, n};
            if (low == -1) return Fault{"invalid escape", i + 4};
            i += 4;
            if (low < 0xDC00 || low > 0xDFFF) return Fault{"lone leading surrogate in hex escape", i};
        }
    }
}

// Needs `i` inside the text, at a minus sign or a digit; value_fault calls it only then.
std::optional<Fault> number_fault(std::string_view s, std::size_t i) {
    const std::size_t n = s.size();
    auto digit_required = [&](std::size_t at) -> std::optional<Fault> {
        if (at >= n) return Fault{eof_value, n};
        if (!is_digit(s[at])) return Fault{"invalid number", at + 1};
        return std::nullopt;
    };
    if (s[i] == '-') {
        ++i;
        // This also guards the read of s[i] below: a lone `-` at the end of the text leaves here
        // with an EOF fault.
        if (auto f = digit_required(i)) return f;
    }
    if (s[i] == '0') {
        ++i;
        // A leading zero must be the whole integer part: `-01` stops at index 3.
        if (i < n && is_digit(s[i])) return Fault{"invalid number", i + 1};
    } else {
        while (i < n && is_digit(s[i])) ++i;
    }
    if (i < n && s[i] == '.') {
        ++i;
        if (auto f = digit_required(i)) return f;
        while (i < n && is_digit(s[i])) ++i;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        // One exponent digit settles it, since further digits cannot make the number wrong.
        if (auto f = digit_required(i)) return f;
    }
    return std::nullopt;
}

std::optional<Fault> ident_fault(std::string_view s, std::size_t start) {
    // The first letter alone picks the word to compare with. `nulx` gives "expected ident" at 4,
    // `nul` an EOF fault at 3.
    std::string_view word = s[start] == 't' ? "true" : s[start] == 'f' ? "false" : "null";
    for (std::size_t k = 1; k < word.size(); ++k) {
        std::size_t at = start + k;
        if (at >= s.size()) return Fault{eof_value, s.size()};
        if (s[at] != word[k]) return Fault{"expected ident", at + 1};
    }
    return std::nullopt;
}

Fault value_fault(std::string_view s, std::size_t start) {
    char c = s[start];
    std::optional<Fault> f;
    if (c == '"') f = string_fault(s, start);
    else if (c == '-' || is_digit(c)) f = number_fault(s, start);
    else if (c == 't' || c == 'f' || c == 'n') f = ident_fault(s, start);
    // The fallback serves both a byte that starts no value, such as `x`, and a token whose scanner
    // found nothing wrong.
    return f.value_or(Fault{"expected value", start + 1});
}

// Two number tokens side by side can only come from a leading zero ("01").
bool leading_zero(std::string_view s, std::size_t start) {
    // For `[01]` the parser took `0` as an element and stopped at the `1`, so both neighbours are
    // digits. In `[0 1]` the byte before is a space, and the fault stays a missing comma.
    return start > 0 && start < s.size() && is_digit(s[start]) && is_digit(s[start - 1]);
}

Fault fault_at(std::string_view s, std::size_t start, Expecting what) {
    const std::size_t n = s.size();
    const bool eof = start >= n;
    // Just past the offending byte, but held to the text's size for when nothing is left.
    const std::size_t peek = std::min(start + 1, n);
    switch (what) {
        case Expecting::end_of_input:
            if (leading_zero(s, start)) return {"invalid number", peek};
            return {"trailing characters", peek};
        case Expecting::array_comma_or_end:
            if (eof) return {"EOF while parsing a list", n};
            if (leading_zero(s, start)) return {"invalid number", peek};
            return {"expected `,` or `]`", peek};
        case Expecting::object_comma_or_end:
            if (eof) return {"EOF while parsing an object", n};
            if (leading_zero(s, start)) return {"invalid number", peek};
            return {"expected `,` or `}`", peek};
        case Expecting::colon:
            if (eof) return {"EOF while parsing an object", n};
            return {"expected `:`", peek};
        case Expecting::first_key:
        case Expecting::key_after_comma:
            if (eof) return {what == Expecting::first_key ? "EOF while parsing an object" : eof_value, n};
            if (what == Expecting::key_after_comma && s[start] == '}') return {"trailing comma", peek};
            // A key that opens with a quote is scanned for a fault of its own first, such as a bad
            // escape.
            if (s[start] == '"') return string_fault(s, start).value_or(Fault{"key must be a string", peek});
            return {"key must be a string", peek};
        case Expecting::first_element:
            if (eof) return {"EOF while parsing a list", n};
            return value_fault(s, start);
        case Expecting::element_after_comma:
            if (eof) return {eof_value, n};
            // `[1,]` arrives with start 3 and is reported at column 4.
            if (s[start] == ']') return {"trailing comma", peek};
            return value_fault(s, start);
        case Expecting::value:
            if (eof) return {eof_value, n};
            return value_fault(s, start);
    }
    return {"expected value", peek};
}

}  // namespace

std::string located(std::string_view fault, std::string_view text, std::size_t index) {
    index = std::min(index, text.size());
    std::string_view before = text.substr(0, index);
    std::size_t last_newline = before.rfind('\n');
    std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    auto line = 1 + std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
    std::string out(fault);
    out += " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
    return out;
}

std::string describe_fault(std::string_view text, std::size_t start, Expecting what) {
    Fault f = fault_at(text, start, what);
    return located(f.text, text, f.index);
}

}  // namespace kalvo::json::detail
