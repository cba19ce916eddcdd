// Calling the dispatcher directly and keeping what it answered.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/dispatch.hpp"

namespace kalvo::testing {

struct Answered {
    bool handled = false;
    std::vector<CommandAnswer> answers;  // exactly one when handled

    bool ok() const { return answers.size() == 1 && answers[0].ok; }
    const std::string& json() const { return answers.at(0).json; }
};

inline Answered call_command(const std::string& name, std::optional<std::string> args_json, AppHandle& app,
                             PrintWorkerSlot& state) {
    Answered answered;
    CommandCall call;
    call.name = name;
    call.args_json = std::move(args_json);
    call.respond = [&answered](CommandAnswer answer) { answered.answers.push_back(std::move(answer)); };
    answered.handled = dispatch_command(std::move(call), app, state);
    return answered;
}

}  // namespace kalvo::testing
