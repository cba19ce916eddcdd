// Minisign key pairs and signatures made at test time by the minisign program,
// in the updater's form (base64 of the whole key or signature file).
#pragma once

#include <filesystem>
#include <string>

namespace kalvo::testing {

struct MinisignKeys {
    std::filesystem::path folder;
    std::string pubkey;  // base64 of the public-key file
};

// A fresh key pair (no password) in a folder of its own under `parent`.
MinisignKeys make_minisign_keys(const std::filesystem::path& parent, const std::string& name);

// The base64 text of the signature file of `contents`: prehashed, or in the
// legacy form when `legacy` is set.
std::string minisign_sign(const MinisignKeys& keys, const std::string& contents, bool legacy = false);

std::string to_base64(const std::string& bytes);
std::string from_base64(const std::string& text);

}  // namespace kalvo::testing
