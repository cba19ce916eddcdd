// The secret store of this platform: the Secret Service (gnome-keyring,
// KWallet, ...) over the session bus, through libsecret. A locked collection
// or item counts as a store that cannot be used (nothing is unlocked, since
// that asks the user through a prompt), and each operation is given up, as
// failed, after `limit`.
#pragma once

#include <chrono>

#include "host/services/token_store_service.hpp"

namespace kalvo::host {

inline constexpr std::chrono::milliseconds kSecretStoreLimit{10'000};

services::SecretBackend libsecret_backend(std::chrono::milliseconds limit = kSecretStoreLimit);

}  // namespace kalvo::host
