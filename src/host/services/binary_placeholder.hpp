// How the bridge refers to a byte argument of the page: the argument's place
// holds {"$kalvoBytes": N}, N indexing the call's list of byte arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/command_call.hpp"

namespace kalvo::services {

// The index of a placeholder, or no value for anything else.
inline std::optional<std::size_t> binary_placeholder_index(const nlohmann::json& value) {
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    auto it = value.find(std::string(kBytesPlaceholderKey));
    if (it == value.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0) return std::nullopt;
    return static_cast<std::size_t>(it->get<std::int64_t>());
}

}  // namespace kalvo::services
