// The opener of the page ("plugin:opener|open_url", "reveal_item_in_dir"):
// addresses go to the system's default program only when the opener's scope
// admits them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/services/reply.hpp"

namespace kalvo::services {

// Each gives an error text on failure.
struct OpenerPlatform {
    std::function<std::optional<std::string>(const std::string& target)> open;
    std::function<std::optional<std::string>(const std::string& path)> reveal;
};

// `url_allowed`: whether the opener's scope admits the address.
bool opener_command(const OpenerPlatform& platform, std::string_view command, const nlohmann::json& args,
                    const std::function<bool(const std::string&)>& url_allowed, const Reply& reply);

}  // namespace kalvo::services
