// Reading the page's request description of "plugin:http|fetch".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/services/http_types.hpp"
#include "lib/result.hpp"

namespace kalvo::services {

// {method?, url, headers?: [[name, value], ...] | {name: value},
//  body?: text | [byte, ...] | {"$kalvoBytes": index into `binary`} | null}
// Gives the request, or fails with the refusal text.
Result<HttpRequest> read_fetch_args(const nlohmann::json& args, const std::vector<std::vector<std::uint8_t>>& binary = {});

}  // namespace kalvo::services
