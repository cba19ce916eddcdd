// One request line of the harness: {"cmd": name, "args": value}.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/value.hpp"

namespace kalvo::tools {

struct Request {
    std::string cmd;
    std::string args_json;  // "null" when the line has no "args"
};

// Reads a line without building the "args" value (a document may be tens of
// megabytes of numbers): its text is handed on as it stands.
Result<Request> read_request_line(std::string line);

}  // namespace kalvo::tools
