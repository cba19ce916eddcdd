/*
 * Turns the constant group tables into permission manifests and resolves them into the commands
 * and scopes the main window may use. build_permissions first makes every manifest, then grant
 * expands the default references recursively into a flat list of group and command pairs,
 * collecting global scopes on the way. That list finally becomes a map keyed by the call name. A
 * reference that does not resolve stops the program, so a mistake in the tables shows at start-up.
 * glob_match stands apart and uses none of this state.
 */
#include "context/permissions.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstdio>

#include "context/permission_tables.hpp"

namespace kalvo::context {

namespace {

// Identifiers use dashes where commands use underscores: "fetch_cancel" becomes "fetch-cancel",
// and so "allow-fetch-cancel".
std::string kebab(std::string_view command) {
    std::string out(command);
    std::replace(out.begin(), out.end(), '_', '-');
    return out;
}

nlohmann::json url_entry(std::string url) { return nlohmann::json{{"url", std::move(url)}}; }

std::vector<nlohmann::json> opener_default_urls() {
    return {url_entry("mailto:*"), url_entry("tel:*"), url_entry("http://*"),
            url_entry("https://*")};
}

std::vector<nlohmann::json> http_allow_list(int stand_in_port) {
    const std::string port = std::to_string(stand_in_port);
    return {
        url_entry("https://" + std::string(kApiHost) + "/**"),
        url_entry("https://" + std::string(kWebHost) + "/**"),
        url_entry("https://www." + std::string(kWebHost) + "/**"),
        url_entry("http://localhost:" + port + "/**"),
        url_entry("http://127.0.0.1:" + port + "/**"),
        url_entry("https://" + std::string(kGeocoderHost) + "/**"),
    };
}

// Gives each command an allow and a deny permission without scopes, then writes the default set as
// identifiers that grant looks up later.
PermissionManifest make_manifest(const GroupTable& table) {
    PermissionManifest m;
    m.group = std::string(table.group);
    m.default_set.identifier = "default";
    for (auto command : table.commands) {
        m.commands.emplace_back(command);
        Permission allow{"allow-" + kebab(command), {std::string(command)}, {}, {}, {}};
        Permission deny{"deny-" + kebab(command), {}, {std::string(command)}, {}, {}};
        m.permissions.emplace(allow.identifier, allow);
        m.permissions.emplace(deny.identifier, deny);
    }
    // The only permission built here that carries a scope; it allows no command by itself.
    if (m.group == "opener") {
        Permission urls{"allow-default-urls", {}, {}, opener_default_urls(), std::nullopt};
        m.permissions.emplace(urls.identifier, urls);
    }
    for (auto command : table.default_commands) m.default_set.permissions.push_back("allow-" + kebab(command));
    for (auto id : table.default_extra) m.default_set.permissions.emplace_back(id);
    return m;
}

[[noreturn]] void bad_table(const std::string& what) {
    std::fprintf(stderr, "permission tables: %s\n", what.c_str());
    std::abort();
}

const PermissionManifest& manifest_of(const std::vector<PermissionManifest>& manifests,
                                      std::string_view group) {
    for (const auto& m : manifests)
        if (m.group == group) return m;
    // bad_table does not return, which is why no return statement is needed after it.
    bad_table("no group " + std::string(group));
}

// Expands "<group>:default" (or a set member) into allowed commands.
void grant(const std::vector<PermissionManifest>& manifests, const std::string& reference,
           std::vector<std::pair<std::string, std::string>>& granted,
           std::map<std::string, ResolvedScope>& global_scopes) {
    // The last colon separates the identifier, because group names may contain colons too:
    // "core:window:default" would split into "core:window" and "default".
    auto colon = reference.rfind(':');
    if (colon == std::string::npos) bad_table("bad reference " + reference);
    const std::string group = reference.substr(0, colon);
    const std::string id = reference.substr(colon + 1);
    const auto& m = manifest_of(manifests, group);
    if (id == "default") {
        for (const auto& member : m.default_set.permissions) {
            // A member with a colon is already a full reference to a group; one without belongs to
            // the current group and gets its prefix. Default sets must not refer back to each
            // other, or this recursion would not end.
            if (member.find(':') != std::string::npos) grant(manifests, member, granted, global_scopes);
            else grant(manifests, group + ":" + member, granted, global_scopes);
        }
        return;
    }
    auto it = m.permissions.find(id);
    if (it == m.permissions.end()) bad_table("no permission " + reference);
    for (const auto& c : it->second.commands_allowed) granted.emplace_back(group, c);
    if (it->second.scope_allow || it->second.scope_deny) {
        // Stored under the call name, without "core:". Entries are appended, so several
        // permissions of one group add up.
        auto& scope = global_scopes[std::string(call_group_name(group))];
        if (it->second.scope_allow)
            scope.allow.insert(scope.allow.end(), it->second.scope_allow->begin(), it->second.scope_allow->end());
        if (it->second.scope_deny)
            scope.deny.insert(scope.deny.end(), it->second.scope_deny->begin(), it->second.scope_deny->end());
    }
}

}  // namespace

// Strips the prefix only when the colon is there: "core:window" becomes "window", while plain
// "core" stays as it is.
std::string_view call_group_name(std::string_view manifest_group) {
    if (manifest_group.rfind("core:", 0) == 0) return manifest_group.substr(5);
    return manifest_group;
}

Permissions build_permissions(int stand_in_port) {
    Permissions p;
    for (const auto& table : group_tables()) p.manifests.push_back(make_manifest(table));

    std::vector<std::pair<std::string, std::string>> granted;
    // All manifests must exist before this loop, since a reference may lead from one group into
    // another.
    for (const char* reference : {"core:default", "http:default", "notification:default",
                                  "opener:default", "process:default", "updater:default"})
        grant(p.manifests, reference, granted, p.capability.global_scopes);

    // One command scope per HTTP command, all with the same allow list.
    const std::vector<std::pair<std::string, int>> http_scopes = {
        {"fetch", 1}, {"fetch_cancel", 2}, {"fetch_send", 3}, {"fetch_read_body", 4}, {"fetch_cancel_body", 5}};
    // The number is the link: the resolved command stores it in scope, and this map holds the
    // matching list.
    for (const auto& [command, number] : http_scopes)
        p.capability.command_scopes[number] = ResolvedScope{http_allow_list(stand_in_port), {}};

    for (const auto& [group, command] : granted) {
        ResolvedCommand rc{{"main"}, {}, true, std::nullopt};
        // Commands of other groups keep an empty scope number.
        if (group == "http")
            for (const auto& [c, number] : http_scopes)
                if (c == command) rc.scope = number;
        // For example, group "http" and command "fetch" give "plugin:http|fetch".
        std::string key = "plugin:" + std::string(call_group_name(group)) + "|" + command;
        auto& entries = p.capability.allowed[key];
        // A command granted more than once still gets a single entry.
        if (entries.empty()) entries.push_back(rc);
    }
    p.host_commands = {"plugin:token-store|get", "plugin:token-store|set", "plugin:token-store|delete"};
    return p;
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative '*' matcher with one backtrack point: linear in practice.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, so a star in the pattern is always a wildcard. It
        // first matches nothing, and mark remembers where its match began.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and matching resumes behind
            // it. With "a*c" and "abcc" the star grows from nothing to "b" and then to "bc", after
            // which the last c matches.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Text that ends too early fails here: "ab" against "a" stops with p at 1 of 2.
    return p == pattern.size();
}

}  // namespace kalvo::context
