// The secret store of this platform: the Secret Service (gnome-keyring,
// KWallet, ...) over the session bus, through libsecret.
#pragma once

#include "host/services/token_store_service.hpp"

namespace kalvo::linux_host {

services::SecretBackend libsecret_backend();

}  // namespace kalvo::linux_host
