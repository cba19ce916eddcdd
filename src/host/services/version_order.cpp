/*
 * Parses version texts into SemVer values and orders them. parse_semver cuts the text from the
 * back, first the build data, then the pre-release, so that three plain numbers must remain; any
 * malformed part makes the whole text no version. compare_semver relies on what parsing has
 * ensured, above all that numeric identifiers carry no leading zeros. The functions share no
 * state.
 */
#include "host/services/version_order.hpp"

namespace kalvo::services {
namespace {

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Refuses leading zeros, so "0" passes and "01" does not. At most 18 digits keep the value below
// 10^18, which std::stoull can convert without throwing out_of_range.
std::optional<std::uint64_t> version_number(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 18) return std::nullopt;
    return std::stoull(std::string(text));
}

bool identifier_ok(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part,
// which the callers' checks then refuse. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

int compare_identifier(const std::string& a, const std::string& b) {
    const bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        // Without leading zeros the longer number is the larger, so "9" sorts before "10" and
        // identifiers of any length compare without a conversion that could overflow.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (na != nb) return na ? -1 : 1;  // numeric identifiers sort first
    const int c = a.compare(b);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    // Build data goes first because it may itself contain a dash: in "1.0.0+a-b" there is no
    // pre-release. It is checked, then dropped.
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        for (auto part : split(text.substr(plus + 1), '.'))
            if (!identifier_ok(part)) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemVer version;
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-rc-1" has the
    // single identifier "rc-1".
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        for (auto part : split(text.substr(dash + 1), '.')) {
            if (!identifier_ok(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return std::nullopt;
            version.pre.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto numbers = split(text, '.');
    if (numbers.size() != 3) return std::nullopt;
    const auto major = version_number(numbers[0]), minor = version_number(numbers[1]),
               patch = version_number(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;  // a pre-release comes before its release
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i)
        if (const int c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    // All shared identifiers are equal here, so the shorter list sorts first: 1.0.0-rc, then
    // 1.0.0-rc.1, then 1.0.0.
    if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
    return 0;
}

}  // namespace kalvo::services
