#include "host/services/random_token.hpp"

#include <sodium.h>

namespace kalvo::services {

std::string random_token() {
    // sodium_init is idempotent and safe to call from several threads.
    if (sodium_init() < 0) return {};
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace kalvo::services
