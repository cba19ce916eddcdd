// Calling the dispatcher directly and keeping what it answered.
#pragma once

#include <cstdint>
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

// No argument text stands for a raw byte payload; `parts` are the call's byte
// arrays, which the text names by placeholder.
inline Answered call_command(const std::string& name, std::optional<std::string> args_json, AppHandle& app,
                             PrintWorkerSlot& state, std::vector<std::vector<std::uint8_t>> parts = {}) {
    Answered answered;
    CommandCall call;
    call.name = name;
    call.parts = std::move(parts);
    if (args_json) {
        call.args = read_command_arguments(name, *args_json, call.parts);
    } else {
        call.args = Result<json::Value>::ok(
            json::Value::object({{std::string(kBytesPlaceholderKey), json::Value(std::uint64_t{0})}}));
    }
    call.respond = [&answered](CommandAnswer answer) { answered.answers.push_back(std::move(answer)); };
    answered.handled = dispatch_command(std::move(call), app, state);
    return answered;
}

}  // namespace kalvo::testing
