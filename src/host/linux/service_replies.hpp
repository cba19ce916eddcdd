// Turns a service body's reply into the host's answer of a page call.
#pragma once

#include "host/service.hpp"
#include "host/services/reply.hpp"

namespace kalvo::linux_host {

inline services::Reply reply_for(host::ServiceAnswer answer) {
    return [answer](CommandAnswer result) {
        auto value = nlohmann::json::parse(result.json, nullptr, false);
        answer(result.ok ? host::ServiceAnswer::Ok : host::ServiceAnswer::Err, std::move(value));
    };
}

}  // namespace kalvo::linux_host
