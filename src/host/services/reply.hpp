// How a page call is answered, by a service and by the dispatcher alike:
// once, from any thread, with the value's JSON text as it was written (the
// bridge hands that text on as it is).
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/command_call.hpp"

namespace kalvo::services {

using Reply = std::function<void(CommandAnswer)>;

inline void reply_ok(const Reply& reply, const nlohmann::json& value) {
    reply(CommandAnswer{true, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

inline void reply_error(const Reply& reply, std::string_view text) {
    reply(CommandAnswer{false, nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

}  // namespace kalvo::services
