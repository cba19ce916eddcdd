// Turns a service body's reply into the host's answer of a page call.
#pragma once

#include "host/service.hpp"
#include "host/services/reply.hpp"

namespace kalvo::host {

inline services::Reply reply_for(ServiceAnswer answer) {
    return [answer](CommandAnswer result) {
        auto value = nlohmann::json::parse(result.json, nullptr, false);
        answer(result.ok ? ServiceAnswer::Ok : ServiceAnswer::Err, std::move(value));
    };
}

}  // namespace kalvo::host
