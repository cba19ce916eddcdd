/*
 * Checks a minisign signature in three steps that share one MinisignCheck: minisign_begin decodes
 * and matches the key and signature, minisign_feed takes the file's bytes in order, and
 * minisign_finish gives the verdict. Nothing is proven until the last step passes, so fed bytes
 * must not be relied on before then. Both inputs are base64 twice over: the whole file is encoded,
 * and its key and signature lines are base64 themselves.
 */
#include "host/services/minisign_verify.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kalvo::services {
namespace {

constexpr std::size_t kKeyIdBytes = 8;
// With libsodium's Ed25519 sizes this is 2 + 8 + 32 = 42 bytes, and a signature line decodes to 2
// + 8 + 64 = 74.
constexpr std::size_t kPublicKeyBytes = 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // "Ed", id, key
constexpr std::size_t kSignatureBytes = 2 + kKeyIdBytes + crypto_sign_BYTES;           // "ED"/"Ed", id, signature
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Line breaks inside the text are skipped. Because an end pointer is passed, libsodium stops at a
// foreign character without reporting an error, so the end must be compared with the text's own to
// refuse trailing junk.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    // Room for every full group of four characters plus one partial group; the real length is set
    // after decoding.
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
    // The lines are views into the given text, so the decoded bytes must outlive them. "a\r\nb\n"
    // gives "a" and "b", with no empty line after the last break.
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

Result<MinisignCheck> minisign_begin(std::string_view pubkey_base64, std::string_view signature_base64) {
    using R = Result<MinisignCheck>;
    // A repeated call returns 1, which is no failure; only a negative result is.
    if (sodium_init() < 0) return R::fail("the signature library could not start");

    const auto key_file = from_base64(pubkey_base64);
    if (!key_file) return R::fail("the public key is not valid base64");
    const auto key_lines = lines_of(as_text(*key_file));
    if (key_lines.size() < 2 || !starts_with(key_lines[0], "untrusted comment:"))
        return R::fail("the public key is malformed");
    const auto key = from_base64(key_lines[1]);
    if (!key || key->size() != kPublicKeyBytes || (*key)[0] != 'E' || (*key)[1] != 'd')
        return R::fail("the public key is malformed");

    const auto sig_file = from_base64(signature_base64);
    if (!sig_file) return R::fail("the signature is not valid base64");
    const auto sig_lines = lines_of(as_text(*sig_file));
    if (sig_lines.size() < 4 || !starts_with(sig_lines[0], "untrusted comment:") ||
        !starts_with(sig_lines[2], kTrustedPrefix)) {
        return R::fail("the signature file is malformed");
    }
    const auto sig = from_base64(sig_lines[1]);
    const auto global = from_base64(sig_lines[3]);
    if (!sig || sig->size() != kSignatureBytes || !global || global->size() != crypto_sign_BYTES)
        return R::fail("the signature file is malformed");
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
    if (!prehashed && !legacy) return R::fail("the signature uses an unsupported algorithm");
    // The id only tells early that the wrong key is in use. It proves nothing by itself; the
    // signature check in minisign_finish does.
    if (!std::equal(sig->begin() + 2, sig->begin() + 2 + kKeyIdBytes, key->begin() + 2))
        return R::fail("the signature was made with another key (key id mismatch)");

    MinisignCheck check;
    check.prehashed = prehashed;
    std::copy_n(key->begin() + 2 + kKeyIdBytes, check.public_key.size(), check.public_key.begin());
    std::copy_n(sig->begin() + 2 + kKeyIdBytes, check.signature.size(), check.signature.begin());
    std::copy_n(global->begin(), check.global.size(), check.global.begin());
    // The prefix is left out because the global signature covers only the text after it: "trusted
    // comment: abc" keeps "abc". It is copied because the line is a view into a local buffer.
    check.trusted_comment = std::string(sig_lines[2].substr(kTrustedPrefix.size()));
    // The digest length set here must equal the one asked for in minisign_finish.
    if (prehashed) crypto_generichash_init(&check.digest, nullptr, 0, crypto_generichash_BYTES_MAX);
    return R::ok(std::move(check));
}

// How the file is cut into pieces does not matter: "ab" then "c" gives the same result as "abc".
void minisign_feed(MinisignCheck& check, std::string_view bytes) {
    if (check.prehashed)
        crypto_generichash_update(&check.digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    else
        check.contents.append(bytes);
}

// Call it once per check: it finalises the digest, or empties the kept contents, so a second call
// would not judge the same file.
Result<void> minisign_finish(MinisignCheck& check) {
    int checked = -1;
    if (check.prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash_final(&check.digest, digest.data(), digest.size());
        checked = crypto_sign_verify_detached(check.signature.data(), digest.data(), digest.size(),
                                              check.public_key.data());
    } else {
        checked = crypto_sign_verify_detached(check.signature.data(),
                                              reinterpret_cast<const unsigned char*>(check.contents.data()),
                                              check.contents.size(), check.public_key.data());
        // Swapping with an empty string gives the file's memory back, which clear() need not do.
        std::string().swap(check.contents);
    }
    if (checked != 0) return Result<void>::fail("the signature does not match the file");

    // The signed message is the 64 bare signature bytes, without algorithm and key id, followed
    // directly by the comment. This ties the comment to this very signature.
    std::vector<unsigned char> global_message(check.signature.begin(), check.signature.end());
    global_message.insert(global_message.end(), check.trusted_comment.begin(), check.trusted_comment.end());
    if (crypto_sign_verify_detached(check.global.data(), global_message.data(), global_message.size(),
                                    check.public_key.data()) != 0)
        return Result<void>::fail("the trusted comment's signature is invalid");
    return Result<void>::ok();
}

Result<void> minisign_verify(std::string_view pubkey_base64, std::string_view signature_base64,
                             std::string_view contents) {
    auto begun = minisign_begin(pubkey_base64, signature_base64);
    if (!begun) return Result<void>::fail(std::move(begun.error));
    minisign_feed(*begun, contents);
    return minisign_finish(*begun);
}

}  // namespace kalvo::services
