#include "host/services/minisign_verify.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kalvo::services {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // "Ed", id, key
constexpr std::size_t kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // "ED"/"Ed", id, signature
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string_view as_text(const std::vector<unsigned char>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The lines of a key or signature file; a final line without its line end counts.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<std::string> minisign_verify(std::string_view pubkey_base64, std::string_view signature_base64,
                                           std::string_view contents) {
    if (sodium_init() < 0) return "the signature library could not start";

    const auto key_file = from_base64(pubkey_base64);
    if (!key_file) return "the public key is not valid base64";
    const auto key_lines = lines_of(as_text(*key_file));
    if (key_lines.size() < 2 || !starts_with(key_lines[0], "untrusted comment:")) return "the public key is malformed";
    const auto key = from_base64(key_lines[1]);
    if (!key || key->size() != kPublicKeyBytes || (*key)[0] != 'E' || (*key)[1] != 'd')
        return "the public key is malformed";

    const auto sig_file = from_base64(signature_base64);
    if (!sig_file) return "the signature is not valid base64";
    const auto sig_lines = lines_of(as_text(*sig_file));
    if (sig_lines.size() < 4 || !starts_with(sig_lines[0], "untrusted comment:") ||
        !starts_with(sig_lines[2], kTrustedPrefix)) {
        return "the signature file is malformed";
    }
    const auto sig = from_base64(sig_lines[1]);
    const auto global = from_base64(sig_lines[3]);
    if (!sig || sig->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES)
        return "the signature file is malformed";
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
    if (!prehashed && !legacy) return "the signature uses an unsupported algorithm";
    if (!std::equal(sig->begin() + 2, sig->begin() + 2 + kKeyIdBytes, key->begin() + 2))
        return "the signature was made with another key (key id mismatch)";

    const unsigned char* public_key = key->data() + 2 + kKeyIdBytes;
    const unsigned char* signature = sig->data() + 2 + kKeyIdBytes;
    int checked = -1;
    if (prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(contents.data()),
                           contents.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(signature, digest.data(), digest.size(), public_key);
    } else {
        checked = crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(contents.data()),
                                              contents.size(), public_key);
    }
    if (checked != 0) return "the signature does not match the file";

    const std::string_view trusted = sig_lines[2].substr(kTrustedPrefix.size());
    std::vector<unsigned char> global_message(signature, signature + crypto_sign_BYTES);
    global_message.insert(global_message.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(global->data(), global_message.data(), global_message.size(), public_key) != 0)
        return "the trusted comment's signature is invalid";
    return std::nullopt;
}

}  // namespace kalvo::services
