// The order of semantic versions (https://semver.org): which release is newer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::services {

// A semantic version: numbers and the pre-release identifiers (build data is
// kept out of comparisons).
struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;
};
std::optional<SemVer> parse_semver(std::string_view text);
int compare_semver(const SemVer& a, const SemVer& b);  // <0, 0, >0

}  // namespace kalvo::services
