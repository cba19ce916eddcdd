// Checks a minisign signature of a file against a public key, both in the
// updater's form: the base64 text of the whole key file and of the whole
// signature file. Accepts the prehashed form ("ED", the file's BLAKE2b-512
// digest is signed) and the legacy form ("Ed", the file itself is signed);
// the global signature over the signature and its trusted comment must hold
// in both.
#pragma once

#include <sodium.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace kalvo::services {

// A signature being checked while the file's bytes arrive. The prehashed
// form keeps only its running digest, so a file of any size costs the same
// memory; the legacy form signs the file itself, so its bytes are kept until
// the end.
struct MinisignCheck {
    bool prehashed = false;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    std::array<unsigned char, crypto_sign_BYTES> global{};
    std::string trusted_comment;
    crypto_generichash_state digest{};
    std::string contents;  // the legacy form only
};

// Reads the key and the signature; a short English reason when either cannot
// be used (malformed, an unknown algorithm, another key's id).
Result<MinisignCheck> minisign_begin(std::string_view pubkey_base64, std::string_view signature_base64);

// Takes the next bytes of the file.
void minisign_feed(MinisignCheck& check, std::string_view bytes);

// Passes when the bytes fed verify, else fails with a short English reason.
Result<void> minisign_finish(MinisignCheck& check);

// The whole file at once: passes when `contents` verifies, else fails with a short English reason.
Result<void> minisign_verify(std::string_view pubkey_base64, std::string_view signature_base64,
                             std::string_view contents);

}  // namespace kalvo::services
