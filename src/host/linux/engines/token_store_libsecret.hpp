// The secret store of this platform: the Secret Service (gnome-keyring,
// KWallet, ...) over the session bus, through libsecret. A locked collection
// or item is unlocked when that needs no prompt (a keyring without a
// password); one that would ask the user is refused at once, its prompt
// dismissed, and counts as a store that cannot be used. Each operation is
// given up, as failed, after `limit`.
#pragma once

#include <chrono>

#include "host/services/token_store_service.hpp"

namespace kalvo::host {

inline constexpr std::chrono::milliseconds kSecretStoreLimit{10'000};

services::SecretBackend libsecret_backend(std::chrono::milliseconds limit = kSecretStoreLimit);

}  // namespace kalvo::host
