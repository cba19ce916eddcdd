// The id a service call names its request by ({"rid": N}).
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace kalvo::services {

// The call's "rid": a whole number from 0 to 2^32 - 1, or no value.
std::optional<std::uint32_t> read_request_id(const nlohmann::json& args);

}  // namespace kalvo::services
