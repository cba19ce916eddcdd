// The check run on every platform-service call of the page, against the
// permission sets of the application context.
#pragma once

#include <string>
#include <string_view>

#include "context/permissions.hpp"

namespace kalvo::host {

using context::Permissions;
using context::ResolvedScope;

enum class Verdict { Allowed, NotFound, NotAllowed };

struct CallCheck {
    Verdict verdict = Verdict::NotFound;
    std::string group;    // "window" (as in the call's name), "http", ...
    std::string command;  // "title"
    const ResolvedScope* scope = nullptr;         // the command scope, if any
    const ResolvedScope* global_scope = nullptr;  // the group's global scope, if any
};

// `name` is the page's full name ("plugin:http|fetch"); `from_app_page` is
// false for anything but the application's own pages.
CallCheck check_call(const Permissions& permissions, std::string_view name,
                     std::string_view window_label, bool from_app_page);

// "Command X not found" / "Command X not allowed by ACL".
std::string refusal_text(Verdict verdict, std::string_view name);

}  // namespace kalvo::host
