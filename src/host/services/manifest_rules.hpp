// What an update manifest says: a release newer than the running version,
// nothing newer, or why the manifest is refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/version_order.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

inline constexpr std::string_view kNoValidRelease = "Could not fetch a valid release JSON from the remote";

// The longest version a manifest may name (after any leading "v"): a real
// one is a few dozen characters; a longer one is no release, so that it is
// never laid across the window's prompt.
inline constexpr std::size_t kMaxVersionLength = 64;

// A release offered by the manifest.
struct Release {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::string url;
    std::string signature;  // base64 of the minisign signature file
    nlohmann::json raw;
};

// What a manifest answer means: a newer release, nothing newer (no value),
// or fails with the failure text of the check.
Result<std::optional<Release>> read_manifest(long status, std::string_view body, const SemVer& current,
                              const std::vector<std::string>& platform_keys);

}  // namespace kalvo::services
