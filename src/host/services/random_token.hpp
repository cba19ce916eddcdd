// Unguessable names for things the host hands the page (uploads, body parts).
#pragma once

#include <string>

namespace kalvo::services {

// 32 hexadecimal digits (128 bits) from the system's cryptographic source.
std::string random_token();

}  // namespace kalvo::services
