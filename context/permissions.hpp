// The permission manifests of the command groups and the one capability
// granted to the page of window "main" (the host checks each call against
// them: host/permission_check.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kalvo::context {

struct ResolvedScope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

struct Permission {
    std::string identifier;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::vector<nlohmann::json>> scope_allow;
    std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PermissionSet {
    std::string identifier;  // always "default"
    std::vector<std::string> permissions;
};

struct PermissionManifest {
    std::string group;                  // "core:window", "http", ...
    std::vector<std::string> commands;  // sorted
    PermissionSet default_set;
    std::map<std::string, Permission> permissions;  // keyed (and sorted) by identifier
};

struct ResolvedCommand {
    std::vector<std::string> window_patterns;  // exactly {"main"}
    std::vector<std::string> webview_patterns;
    bool local = true;  // granted to the application's own pages only
    std::optional<int> scope;
};

struct ResolvedCapability {
    // Key: the full command name "plugin:<group>|<command>" (built-in groups
    // without their "core:" prefix); every key is for local pages.
    std::map<std::string, std::vector<ResolvedCommand>> allowed;
    std::map<std::string, std::vector<ResolvedCommand>> denied;
    std::map<int, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope> global_scopes;  // by group name ("opener")
};

struct Permissions {
    std::vector<PermissionManifest> manifests;
    ResolvedCapability capability;
    // Commands of the host's own services that no manifest lists (the
    // protected token store); granted to window "main", local pages only.
    std::vector<std::string> host_commands;
};

// The hosts the HTTP scope admits.
inline constexpr std::string_view kApiHost = "api.kalvo.om";
inline constexpr std::string_view kWebHost = "kalvo.om";
inline constexpr std::string_view kGeocoderHost = "nominatim.openstreetmap.org";

// The HTTP scope admits the back-end stand-in on this machine at
// `stand_in_port` (a development build's own; 4000 in every other build).
Permissions build_permissions(int stand_in_port = 4000);

// The group as a call names it: "core:window" -> "window".
std::string_view call_group_name(std::string_view manifest_group);

// Glob match where '*' stands for any sequence of characters.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace kalvo::context
