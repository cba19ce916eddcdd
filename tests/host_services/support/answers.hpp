// Collecting a service's answer, which may come from any thread.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "host/services/reply.hpp"

namespace kalvo::testing {

struct Answer {
    bool ok = false;
    nlohmann::json value;
};

struct Pending {
    std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> future = promise->get_future();

    services::Reply reply() const {
        auto target = promise;
        return [target](CommandAnswer answer) {
            target->set_value(Answer{answer.ok, nlohmann::json::parse(answer.json)});
        };
    }
    bool ready() { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // A guard against hangs, not a speed check.
    Answer get() {
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return Answer{false, "no answer"};
        return future.get();
    }
};

}  // namespace kalvo::testing
