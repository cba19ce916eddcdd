/*
 * Decides whether a window may run a named call, and finds the scopes that limit it. check_call
 * splits the name, looks for the command among the manifests and host commands, then applies the
 * capability's grants and denials. The verdict starts as NotFound, drops to NotAllowed once the
 * command is known, and becomes Allowed only at the end, so each early return refuses.
 * refusal_text words the result.
 */
#include "host/permission_check.hpp"

#include <algorithm>

#include "lib/dispatch.hpp"

namespace kalvo::host {

using context::call_group_name;
using context::glob_match;

CallCheck check_call(const Permissions& permissions, std::string_view name,
                     std::string_view window_label, bool from_app_page) {
    CallCheck out;
    constexpr std::string_view prefix = "plugin:";
    if (name.rfind(prefix, 0) != 0) return out;
    auto bar = name.find('|');
    if (bar == std::string_view::npos) return out;
    // "plugin:http|fetch" has its bar at index 11, so the group is the 4 characters from index 7,
    // "http", and the command is "fetch".
    out.group = std::string(name.substr(prefix.size(), bar - prefix.size()));
    out.command = std::string(name.substr(bar + 1));

    bool known = false;
    for (const auto& m : permissions.manifests) {
        if (m.group == "core" || call_group_name(m.group) != out.group) continue;
        // Built-in groups are only reached without their "core:" prefix, and
        // the service groups never with it.
        known = std::binary_search(m.commands.begin(), m.commands.end(), out.command);
        break;
    }
    const bool host_command = std::find(permissions.host_commands.begin(), permissions.host_commands.end(),
                                        name) != permissions.host_commands.end();
    if (!known && !host_command) return out;

    out.verdict = Verdict::NotAllowed;
    if (!from_app_page) return out;
    // Host commands skip the capability's grants and denials: window "main" alone may run them.
    if (host_command) {
        if (window_label == "main") out.verdict = Verdict::Allowed;
        return out;
    }
    auto it = permissions.capability.allowed.find(std::string(name));
    if (it == permissions.capability.allowed.end()) return out;
    // A denial wins over any grant, whichever window the grant names.
    if (permissions.capability.denied.count(std::string(name))) return out;
    for (const auto& rc : it->second) {
        if (!rc.local) continue;
        bool window_ok = std::any_of(rc.window_patterns.begin(), rc.window_patterns.end(),
                                     [&](const std::string& pat) { return glob_match(pat, window_label); });
        if (!window_ok) continue;
        out.verdict = Verdict::Allowed;
        // The first local grant matching the window supplies the scope; later ones are not merged
        // in. The pointer leads into `permissions`, which must outlive the result.
        if (rc.scope) {
            auto s = permissions.capability.command_scopes.find(*rc.scope);
            if (s != permissions.capability.command_scopes.end()) out.scope = &s->second;
        }
        break;
    }
    if (out.verdict == Verdict::Allowed) {
        auto g = permissions.capability.global_scopes.find(out.group);
        if (g != permissions.capability.global_scopes.end()) out.global_scope = &g->second;
    }
    return out;
}

std::string refusal_text(Verdict verdict, std::string_view name) {
    if (verdict == Verdict::NotAllowed) return "Command " + std::string(name) + " not allowed by ACL";
    return command_not_found_text(std::string(name));
}

}  // namespace kalvo::host
