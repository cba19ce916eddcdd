#include "host/services/request_id.hpp"

#include <limits>

namespace kalvo::services {

std::optional<std::uint32_t> read_request_id(const nlohmann::json& args) {
    if (!args.is_object()) return std::nullopt;
    auto rid = args.find("rid");
    if (rid == args.end() || !rid->is_number_integer()) return std::nullopt;
    // Past 2^63 an unsigned number reads as a negative one, refused alike.
    const auto value = rid->get<std::int64_t>();
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace kalvo::services
