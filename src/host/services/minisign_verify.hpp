// Checks a minisign signature of a file against a public key, both in the
// updater's form: the base64 text of the whole key file and of the whole
// signature file. Accepts the prehashed form ("ED", the file's BLAKE2b-512
// digest is signed) and the legacy form ("Ed", the file itself is signed);
// the global signature over the signature and its trusted comment must hold
// in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvo::services {

// No value when `contents` verifies, else a short English reason.
std::optional<std::string> minisign_verify(std::string_view pubkey_base64, std::string_view signature_base64,
                                           std::string_view contents);

}  // namespace kalvo::services
