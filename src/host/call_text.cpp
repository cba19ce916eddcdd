/*
 * Turns the JSON texts of a page's call into values. The two readers treat a lone UTF-16 surrogate
 * differently: the name reader replaces it and carries on, while the reader for arguments and
 * options refuses the text with a message for the page.
 */
#include "host/call_text.hpp"

#include <optional>

namespace kalvo::host {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The UTF-16 unit of the escape "\\uXXXX" at `at`, if there is one.
std::optional<unsigned> unit_escape_at(const std::string& text, std::size_t at) {
    // The length test comes first, so a caller may pass a position beyond the end, as the
    // look-ahead for a second half does.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    // Checking all four digits here means the conversion below cannot throw.
    for (std::size_t i = at + 2; i < at + 6; ++i)
        if (!is_hex(text[i])) return std::nullopt;
    return static_cast<unsigned>(std::stoul(text.substr(at + 2, 4), nullptr, 16));
}

bool is_high(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Gives an empty string when the text is not valid JSON or not a string.
std::string call_name_from_json(const std::string& json_text) {
    std::string mended;
    mended.reserve(json_text.size());
    for (std::size_t i = 0; i < json_text.size();) {
        if (json_text[i] != '\\' || i + 1 >= json_text.size()) {
            mended += json_text[i++];
            continue;
        }
        const auto unit = unit_escape_at(json_text, i);
        if (!unit) {  // another escape, kept whole: an escaped backslash before a "u" is no unit
            mended.append(json_text, i, 2);
            i += 2;
            continue;
        }
        if (is_high(*unit)) {
            const auto next = unit_escape_at(json_text, i + 6);
            if (next && is_low(*next)) {
                mended.append(json_text, i, 12);
                i += 12;
                continue;
            }
        }
        // The replacement is itself an escape, left for the parser to decode.
        mended.append(is_high(*unit) || is_low(*unit) ? std::string("\\ufffd") : json_text.substr(i, 6));
        i += 6;
    }
    const auto value = nlohmann::json::parse(mended, nullptr, false);
    return value.is_string() ? value.get<std::string>() : std::string();
}

Result<nlohmann::json> parse_call_json(const std::string& text) {
    using R = Result<nlohmann::json>;
    // An empty text counts as null, not as an error.
    if (text.empty()) return R::ok(nullptr);
    try {
        return R::ok(nlohmann::json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        const std::string what = e.what();
        // The parser tells this case apart only in its message, so the wording is searched.
        if (what.find("surrogate") != std::string::npos)
            return R::fail("invalid arguments: a text holds a lone UTF-16 surrogate, which is not a character");
        return R::fail("invalid arguments: the arguments are not valid JSON");
    }
}

}  // namespace kalvo::host
