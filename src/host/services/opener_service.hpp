// The opener of the page ("plugin:opener|open_url", "reveal_item_in_dir"):
// addresses go to the system's default program only when the opener's scope
// admits them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/services/command_table.hpp"
#include "host/services/reply.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

struct OpenerPlatform {
    std::function<Result<void>(const std::string& target)> open;
    std::function<Result<void>(const std::string& path)> reveal;
};

// Whether the opener's scope admits an address.
using UrlAllowed = std::function<bool(const std::string&)>;

using OpenerHandler = void (*)(const OpenerPlatform& platform, const nlohmann::json& args,
                               const UrlAllowed& url_allowed, const Reply& reply);

// "open_url" {url}, "reveal_item_in_dir" {path | paths} -> null.
std::span<const CommandRow<OpenerHandler>> opener_commands();

// Runs the row of `command`; false when there is none (nothing answered).
bool opener_command(const OpenerPlatform& platform, std::string_view command, const nlohmann::json& args,
                    const UrlAllowed& url_allowed, const Reply& reply);

}  // namespace kalvo::services
