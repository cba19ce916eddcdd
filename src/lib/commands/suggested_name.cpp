/*
 * Turns a requested name into a proposal for the save dialog. The folder part is cut off, the rest
 * is decoded character by character while unwanted ones are dropped, and only then are the
 * fallback name and the extension applied, so both judge the cleaned name.
 */
#include "lib/commands/suggested_name.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace kalvo {
namespace {

// Length of the UTF-8 sequence at `at` and its code point; 0 for a byte that
// begins no valid sequence.
std::size_t decode(const std::string& text, std::size_t at, std::uint32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: for C3 A9, C3 & 1F is 3, and (3 << 6) | 29
    // gives E9.
    point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest code point each length may encode, indexed by length. C0 AF would decode to 2F,
    // a "/", and is refused because two bytes must give at least 80.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

bool hides_the_name(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string lower(std::string text) {
    // The cast matters: std::tolower is undefined for a negative char, which a UTF-8 byte can be.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_plain_extension(const std::string& ext) {
    return !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string suggested_file_name(const std::string& requested, const std::vector<std::string>& extensions) {
    const auto slash = requested.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? requested : requested.substr(slash + 1);
    std::string name;
    for (std::size_t at = 0; at < base.size();) {
        std::uint32_t point = 0;
        const std::size_t length = decode(base, at, point);
        if (length == 0) {
            // Only one byte is skipped, so a valid character right after it is still read.
            ++at;  // a stray byte is no character of a name
            continue;
        }
        if (!hides_the_name(point)) name.append(base, at, length);
        at += length;
    }
    if (name.empty() || name == "." || name == "..") name = "export";
    if (!extensions.empty() && is_plain_extension(extensions.front())) {
        const std::string ending = "." + extensions.front();
        const std::string lowered = lower(name);
        // The comparison ignores case but the name keeps its own: with "csv", "Report.CSV" stays
        // and "report.txt" becomes "report.txt.csv".
        if (lowered.size() < ending.size() || lowered.compare(lowered.size() - ending.size(), ending.size(), lower(ending)) != 0)
            name += ending;
    }
    return name;
}

}  // namespace kalvo
