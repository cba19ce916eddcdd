/*
 * Signs one in-memory file with two test key pairs and checks that verification accepts the
 * genuine signature and refuses altered input with the expected reason. Keys, signatures and
 * signature files travel as base64 of the whole text file, so a test that damages one line decodes
 * the file, changes that line and encodes it again. The same checks run along two paths: one call
 * that takes the complete contents, and a begin, feed, finish sequence that takes them in pieces.
 * The key pairs are made on first use and shared by the tests of a process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/services/minisign_verify.hpp"
#include "support/minisign_keys.hpp"

namespace kalvo {
namespace {

using testing::from_base64;
using testing::to_base64;

// 70016 bytes: 13 of header, 70000 of filler and 3 at the end. That is more than 64 KiB, and the
// distinct start and end make a lost first byte or a changed last byte a real difference in
// content.
const std::string kSignedFile = std::string("MZ installer ") + std::string(70000, '\x7f') + "end";

struct Keys {
    testing::MinisignKeys trusted, other;
};

// The function-local static makes both key pairs once, on the first call, and later calls return
// the same ones. A signature made in one statement therefore matches the public key read in
// another. The process id in the folder name keeps test processes running at the same time out of
// each other's key files.
const Keys& keys() {
    static const Keys made = [] {
        const auto parent = std::filesystem::temp_directory_path() / ("kalvo-minisign-" + std::to_string(::getpid()));
        return Keys{testing::make_minisign_keys(parent, "trusted"), testing::make_minisign_keys(parent, "other")};
    }();
    return made;
}

// The signature file with line `line` (0-based) changed by `change`.
std::string with_line(const std::string& signature, std::size_t line, const std::function<std::string(std::string)>& change) {
    std::string file = from_base64(signature);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text that ends in a newline becomes a line; a tail without one is dropped.
    for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(file.substr(start, end - start));
    // `at` throws when the file has fewer lines than expected, so a wrong index fails the test
    // instead of leaving the signature unchanged.
    lines.at(line) = change(lines.at(line));
    std::string out;
    // Puts back the newline that splitting removed, so the untouched lines stay byte for byte the
    // same and only the chosen one can cause a refusal.
    for (const auto& l : lines) out += l + "\n";
    return to_base64(out);
}

// Flips one bit of the decoded base64 line.
std::string flip_in_base64(const std::string& line) {
    std::string bytes = from_base64(line);
    // The middle byte avoids the fields at the front. A signature line decodes to 74 bytes: 2 for
    // the algorithm, 8 for the key id and 64 of signature. Byte 37 is therefore in the signature
    // itself, and the check gets past algorithm and key id before it fails. The line must decode
    // to at least one byte.
    bytes[bytes.size() / 2] ^= 0x01;
    return to_base64(bytes);
}

TEST(MinisignVerify, PrehashedAndLegacySignaturesOfTheTrustedKeyPass) {
    const auto prehashed =
        services::minisign_verify(keys().trusted.pubkey, testing::minisign_sign(keys().trusted, kSignedFile), kSignedFile);
    EXPECT_TRUE(prehashed) << prehashed.error;
    const auto legacy = services::minisign_verify(keys().trusted.pubkey,
                                                  testing::minisign_sign(keys().trusted, kSignedFile, true), kSignedFile);
    EXPECT_TRUE(legacy) << legacy.error;
    // An empty file has a valid signature too; having no contents is not an error in itself.
    const auto empty = services::minisign_verify(keys().trusted.pubkey, testing::minisign_sign(keys().trusted, ""), "");
    EXPECT_TRUE(empty) << empty.error;
}

TEST(MinisignVerify, AnyChangeOrAnotherKeyFails) {
    const auto& trusted = keys().trusted;
    const std::string good = testing::minisign_sign(trusted, kSignedFile);
    const std::string legacy = testing::minisign_sign(trusted, kSignedFile, true);
    std::string flipped = kSignedFile;
    // Offset 5000 lies in the filler, where 0x7f becomes 0x5f. The length stays the same, so only
    // the content can give the change away.
    flipped[5000] ^= 0x20;

    struct Case {
        const char* name;
        std::string pubkey, signature, contents;
        std::string reason;
    };
    // Each row spoils one thing and leaves the rest valid, which also pins the order of the
    // checks. A changed signature breaks the global signature as well, since that covers the
    // signature and the trusted comment, yet the file mismatch is the reason expected. Another key
    // is reported by its id, before any mismatch. The 60-byte cut cannot hold a full signature
    // line, whose 74 bytes take 100 base64 characters, and the 40-byte cut leaves 30 of the 64
    // signature bytes.
    const std::vector<Case> cases = {
        {"a byte of the file", trusted.pubkey, good, flipped, "the signature does not match the file"},
        {"a byte of the file, legacy form", trusted.pubkey, legacy, flipped, "the signature does not match the file"},
        {"a truncated file", trusted.pubkey, good, kSignedFile.substr(0, 4096), "the signature does not match the file"},
        {"a byte of the signature", trusted.pubkey, with_line(good, 1, flip_in_base64), kSignedFile,
         "the signature does not match the file"},
        {"the trusted comment", trusted.pubkey,
         with_line(good, 2, [](std::string l) { return l + "x"; }), kSignedFile, "the trusted comment's signature is invalid"},
        {"a byte of the global signature", trusted.pubkey, with_line(good, 3, flip_in_base64), kSignedFile,
         "the trusted comment's signature is invalid"},
        {"another key", trusted.pubkey, testing::minisign_sign(keys().other, kSignedFile), kSignedFile,
         "the signature was made with another key (key id mismatch)"},
        {"another key, legacy form", trusted.pubkey, testing::minisign_sign(keys().other, kSignedFile, true), kSignedFile,
         "the signature was made with another key (key id mismatch)"},
        {"an unknown algorithm", trusted.pubkey,
         with_line(good, 1, [](std::string l) { std::string b = from_base64(l); b[1] = 'X'; return to_base64(b); }),
         kSignedFile, "the signature uses an unsupported algorithm"},
        {"malformed base64 signature", trusted.pubkey, "not*base64", kSignedFile, "the signature is not valid base64"},
        {"malformed base64 key", "%%%", good, kSignedFile, "the public key is not valid base64"},
        {"a truncated signature file", trusted.pubkey, to_base64(from_base64(good).substr(0, 60)), kSignedFile,
         "the signature file is malformed"},
        {"a signature line cut short", trusted.pubkey,
         with_line(good, 1, [](std::string l) { return to_base64(from_base64(l).substr(0, 40)); }), kSignedFile,
         "the signature file is malformed"},
        {"a key file without its key", to_base64("untrusted comment: x\n"), good, kSignedFile,
         "the public key is malformed"},
        {"an empty signature", trusted.pubkey, "", kSignedFile, "the signature file is malformed"},
    };
    for (const auto& c : cases) {
        const auto verified = services::minisign_verify(c.pubkey, c.signature, c.contents);
        EXPECT_FALSE(verified) << c.name;
        // The exact text is compared because a refusal alone could come from the wrong check.
        EXPECT_EQ(verified.error, c.reason) << c.name;
    }
}

// The file fed in pieces of uneven sizes, as a download delivers it: no
// value when it verifies, else the reason.
std::optional<std::string> verify_in_pieces(const std::string& pubkey, const std::string& signature,
                                            const std::string& contents) {
    auto begun = services::minisign_begin(pubkey, signature);
    // A bad key or signature ends the check here, before any of the contents are fed.
    if (!begun) return begun.error;
    // A reference into `begun`, so feeding and finishing work on the same state, and `begun` has
    // to outlive both.
    auto& check = *begun;
    // `at` moves on by the old size before the size grows, so the pieces join without gap or
    // overlap. The sizes run 1, 4, 13, 40 and so on up to 29524, which covers 44281 bytes of the
    // signed file; the next would be 88573, and `substr` clips it to the remaining 25735. Empty
    // contents feed nothing.
    for (std::size_t at = 0, size = 1; at < contents.size(); at += size, size = size * 3 + 1)
        services::minisign_feed(check, std::string_view(contents).substr(at, size));
    auto verified = services::minisign_finish(check);
    if (!verified) return verified.error;
    return std::nullopt;
}

TEST(MinisignVerify, AFileFedInPiecesVerifiesAsAWhole) {
    const auto& trusted = keys().trusted;
    std::string flipped = kSignedFile;
    // The last byte arrives in the final, clipped piece, so this change is noticed only if that
    // piece counts too.
    flipped.back() ^= 0x01;
    struct Case {
        const char* name;
        std::string signature, contents;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases = {
        {"prehashed", testing::minisign_sign(trusted, kSignedFile), kSignedFile, std::nullopt},
        {"legacy", testing::minisign_sign(trusted, kSignedFile, true), kSignedFile, std::nullopt},
        {"prehashed, last byte changed", testing::minisign_sign(trusted, kSignedFile), flipped,
         "the signature does not match the file"},
        {"legacy, last byte changed", testing::minisign_sign(trusted, kSignedFile, true), flipped,
         "the signature does not match the file"},
        {"prehashed, a byte missing", testing::minisign_sign(trusted, kSignedFile), kSignedFile.substr(1),
         "the signature does not match the file"},
        {"another key", testing::minisign_sign(keys().other, kSignedFile), kSignedFile,
         "the signature was made with another key (key id mismatch)"},
    };
    for (const auto& c : cases) EXPECT_EQ(verify_in_pieces(trusted.pubkey, c.signature, c.contents), c.reason) << c.name;
}

}  // namespace
}  // namespace kalvo
