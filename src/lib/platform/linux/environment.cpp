/*
 * Copies variables out of getenv's storage; the stream call is empty because Linux streams convert
 * no line ends.
 */
#include "lib/platform/environment.hpp"

#include <cstdlib>

namespace kalvo::platform {

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void use_binary_standard_streams() {}

}  // namespace kalvo::platform
