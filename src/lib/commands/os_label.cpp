/*
 * Builds the system label from registry values read as text. os_label asks for the build and the
 * version, registry_value_from_output picks a value out of the tool's output, and os_label_from
 * joins what was found. A value that is missing shortens the label instead of failing it.
 */
#include "lib/commands/os_label.hpp"

#include <cstdint>
#include <vector>

#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

// The last piece of `line` between runs of white space (empty if none).
std::string last_piece(std::string_view line) {
    std::size_t piece_start = 0, piece_end = 0, pos = 0;
    bool in_piece = false;
    while (pos < line.size()) {
        const std::size_t start = pos;
        const char32_t c = next_utf8_char(line, pos);
        if (is_unicode_space(c)) {
            in_piece = false;
        } else {
            if (!in_piece) piece_start = start;
            in_piece = true;
            // Moves only past characters that are not white space, so trailing blanks stay out:
            // "REG_SZ  22631 " gives "22631".
            piece_end = pos;
        }
    }
    return std::string(line.substr(piece_start, piece_end - piece_start));
}

// Optional "+", then decimal digits only, at most 4294967295; else 0.
std::uint32_t build_number(const std::optional<std::string>& build) {
    if (!build) return 0;
    std::string_view digits = *build;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so the value is at most 4294967295 before the next
        // multiplication and the 64-bit sum cannot wrap, however long the text.
        if (value > UINT32_MAX) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

// The highest threshold is tested first: 22631 gives "Windows 11", 19045 gives "Windows 10", and
// the 0 of an unreadable build gives plain "Windows".
const char* product_name(std::uint32_t build) {
    if (build >= 22000) return "Windows 11";
    if (build >= 10240) return "Windows 10";
    return "Windows";
}

}  // namespace

std::optional<std::string> registry_value_from_output(std::string_view output, std::string_view value_name) {
    // The views below point into this copy, so it must live until last_piece has made its own
    // string.
    const std::string text = utf8_lossy(output);
    std::string_view rest = text;
    while (true) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        // The first line containing the name decides; later lines are not looked at.
        if (line.find(value_name) != std::string_view::npos) {
            auto piece = last_piece(line);
            if (piece.empty()) return std::nullopt;
            return piece;
        }
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

std::string os_label_from(const std::optional<std::string>& build, const std::optional<std::string>& version) {
    std::string label = product_name(build_number(build));
    if (version && !version->empty()) label += " " + *version;
    // The build is shown as it was read, even when it is no number: "abc" gives "Windows (abc)".
    if (build) label += " (" + *build + ")";
    return label;
}

std::string os_label() {
    const auto build = read_registry_value("CurrentBuildNumber");
    auto version = read_registry_value("DisplayVersion");
    // The older value is asked for only when the first gave nothing, which saves a run of the
    // tool.
    if (!version) version = read_registry_value("ReleaseId");
    return os_label_from(build, version);
}

}  // namespace kalvo
