/*
 * Makes key pairs and signatures by running the minisign program on files in a folder per key
 * pair, and returns the files it writes as base64 text. A key pair has to be made first, since
 * signing reads the secret key from its folder. Any failure is thrown as an exception, which fails
 * the test that asked.
 */
#include "minisign_keys.hpp"

#include <sodium.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "child.hpp"

namespace kalvo::testing {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void run_minisign(const std::vector<std::string>& argv) {
    const auto result = run_child(argv, {}, 30);
    // The code is also -1 when minisign could not be started or was killed after 30 seconds.
    if (result.exit_code != 0) throw std::runtime_error("minisign failed: " + result.output);
}

}  // namespace

std::string to_base64(const std::string& bytes) {
    // The length includes a terminating zero: 3 bytes give 4 characters and a length of 5.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::string from_base64(const std::string& text) {
    // Decoding gives at most 3 bytes for 4 characters, so the text's own size is room enough.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    // No characters are set to be ignored, so a line break within the text is an error.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("bad base64 in a test");
    bytes.resize(length);
    return bytes;
}

MinisignKeys make_minisign_keys(const std::filesystem::path& parent, const std::string& name) {
    MinisignKeys keys{parent / name, ""};
    std::filesystem::remove_all(keys.folder);
    std::filesystem::create_directories(keys.folder);
    // `-W` makes the secret key without a password, so signing never stops to ask for one.
    run_minisign({"minisign", "-G", "-W", "-p", (keys.folder / "key.pub").string(), "-s",
                  (keys.folder / "key.sec").string()});
    keys.pubkey = to_base64(read_file(keys.folder / "key.pub"));
    return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const std::string& contents, bool legacy) {
    const auto file = keys.folder / "signed.bin";
    const auto signature = keys.folder / "signed.bin.minisig";
    // With the old file gone, the signature read below can only come from this run.
    std::filesystem::remove(signature);
    // The temporary stream is closed at the end of this statement, so the contents are on file
    // before minisign reads them.
    std::ofstream(file, std::ios::binary) << contents;
    std::vector<std::string> argv{"minisign", "-S", "-s", (keys.folder / "key.sec").string(), "-m", file.string(),
                                  "-x", signature.string(), "-t", "file:Kalvo_0.3.0_x64-setup.exe"};
    if (legacy) argv.push_back("-l");
    run_minisign(argv);
    return to_base64(read_file(signature));
}

}  // namespace kalvo::testing
