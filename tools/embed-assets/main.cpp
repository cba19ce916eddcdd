// Generates the C++ source of the embedded asset table from the front end's
// distribution folder: every file brotli-compressed (identical files share
// one stored block), a perfect-hash map over the paths, and the SHA-256
// source expressions of the script files.
//
// Usage: kalvo-embed-assets <dist-folder> <output.cpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <brotli/encode.h>
#include <sodium.h>

#include "tools/embed-assets/perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Shown when the program is built before the front end: the pipeline stays
// the same, the window just says what is missing.
constexpr const char* kPlaceholderPage =
    "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"UTF-8\">"
    "<title>\xd9\x83\xd8\xa7\xd9\x84\xd9\x81\xd9\x88 \xe2\x80\x94 \xd8\xa7\xd9\x84\xd9\x85\xd9\x83\xd8\xaa\xd8\xa8\xd8\xa9</title>"
    "</head><body><div id=\"root\">The front end was not built (dist/ is missing).</div></body></html>";

bool read_file(const fs::path& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool compress(const Bytes& raw, Bytes& out) {
    out.resize(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                               raw.data(), &size, out.data()))
        return false;
    out.resize(size);
    return true;
}

std::string script_hash(const Bytes& raw) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, raw.data(), raw.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kalvo-embed-assets <dist-folder> <output.cpp>\n";
        return 2;
    }
    if (sodium_init() < 0) {
        std::cerr << "embed-assets: libsodium failed to initialise\n";
        return 1;
    }
    const fs::path dist = argv[1];
    std::map<std::string, Bytes> files;  // key -> raw bytes, sorted by key
    std::error_code ec;
    if (fs::is_directory(dist, ec)) {
        for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file()) continue;
            std::string key = "/" + fs::relative(it->path(), dist).generic_string();
            Bytes raw;
            if (!read_file(it->path(), raw)) {
                std::cerr << "embed-assets: cannot read " << it->path() << "\n";
                return 1;
            }
            files.emplace(std::move(key), std::move(raw));
        }
        if (ec) {
            std::cerr << "embed-assets: cannot list " << dist << ": " << ec.message() << "\n";
            return 1;
        }
    }
    if (!files.count("/index.html")) {
        std::string page = kPlaceholderPage;
        files.emplace("/index.html", Bytes(page.begin(), page.end()));
    }

    // A digest of everything read: when the existing output was made from the
    // same inputs, it is left alone (no recompression, no recompilation).
    crypto_hash_sha256_state digest_state;
    crypto_hash_sha256_init(&digest_state);
    for (const auto& [key, raw] : files) {
        const std::uint64_t sizes[2] = {key.size(), raw.size()};
        crypto_hash_sha256_update(&digest_state, reinterpret_cast<const unsigned char*>(sizes), sizeof sizes);
        crypto_hash_sha256_update(&digest_state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
        crypto_hash_sha256_update(&digest_state, raw.data(), raw.size());
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&digest_state, digest);
    char digest_hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(digest_hex, sizeof digest_hex, digest, sizeof digest);
    const std::string stamp = std::string("// inputs ") + digest_hex + "\n";
    const fs::path target = argv[2];
    {
        std::ifstream old(target, std::ios::binary);
        std::string first;
        if (old && std::getline(old, first) && first + "\n" == stamp) return 0;
    }

    // One stored block per distinct content.
    std::vector<std::string> keys;
    std::vector<std::uint32_t> block_of;
    std::vector<const Bytes*> block_raw;
    std::map<Bytes, std::uint32_t> seen;
    for (const auto& [key, raw] : files) {
        keys.push_back(key);
        auto [it, fresh] = seen.emplace(raw, static_cast<std::uint32_t>(block_raw.size()));
        if (fresh) block_raw.push_back(&it->first);
        block_of.push_back(it->second);
    }

    // The page's own module script first, then the others by name.
    std::vector<std::string> scripts;
    const auto& index = files.at("/index.html");
    const std::string page(index.begin(), index.end());
    for (const auto& key : keys)
        if (key.size() > 3 && key.compare(key.size() - 3, 3, ".js") == 0) scripts.push_back(key);
    std::stable_sort(scripts.begin(), scripts.end(), [&](const std::string& a, const std::string& b) {
        return (page.find("\"" + a + "\"") != std::string::npos) > (page.find("\"" + b + "\"") != std::string::npos);
    });

    const auto phf = kalvo::embed::build_perfect_hash(keys);

    std::ostringstream out;
    out << stamp << "// Generated by tools/embed-assets from the front end's build. Do not edit.\n"
        << "#include \"context/asset_table.hpp\"\n\nnamespace kalvo::context {\nnamespace {\n\n";
    for (std::size_t b = 0; b < block_raw.size(); ++b) {
        Bytes packed;
        if (!compress(*block_raw[b], packed)) {
            std::cerr << "embed-assets: brotli failed\n";
            return 1;
        }
        out << "// raw " << block_raw[b]->size() << " bytes, stored " << packed.size() << "\n";
        out << "const unsigned char kBlock" << b << "[] = {";
        for (std::size_t i = 0; i < packed.size(); ++i) {
            if (i % 24 == 0) out << "\n";
            out << static_cast<unsigned>(packed[i]) << ",";
        }
        out << "\n};\n\n";
        out << "constexpr std::size_t kBlock" << b << "Raw = " << block_raw[b]->size() << ";\n\n";
    }
    out << "const AssetBlock kBlocks[] = {\n";
    for (std::size_t b = 0; b < block_raw.size(); ++b)
        out << "    {kBlock" << b << ", sizeof kBlock" << b << ", kBlock" << b << "Raw},\n";
    out << "};\n\nconst AssetSlot kSlots[] = {\n";
    for (int k : phf.slot_to_key) {
        if (k < 0) out << "    {{}, 0},\n";
        else
            out << "    {" << quoted(keys[static_cast<std::size_t>(k)]) << ", "
                << block_of[static_cast<std::size_t>(k)] << "},\n";
    }
    out << "};\n\nconst std::pair<std::uint32_t, std::uint32_t> kDisplacements[] = {\n";
    for (const auto& [d1, d2] : phf.displacements) out << "    {" << d1 << "u, " << d2 << "u},\n";
    out << "};\n\nconst ScriptHash kScriptHashes[] = {\n";
    for (const auto& s : scripts) out << "    {\"sha256\", " << quoted(script_hash(files.at(s))) << "},  // " << s << "\n";
    if (scripts.empty()) out << "    {\"sha256\", \"\"},\n";
    out << "};\n\n}  // namespace\n\n"
        << "EmbeddedAssetTable embedded_assets() {\n"
        << "    return EmbeddedAssetTable{\n"
        << "        AssetMap{" << phf.hash_key << "ULL, kDisplacements, "
        << (phf.slot_to_key.empty() ? "{}" : "kSlots") << "},\n"
        << "        kBlocks,\n"
        << "        std::span<const ScriptHash>(kScriptHashes, " << scripts.size() << "),\n"
        << "        {},\n    };\n}\n\n}  // namespace kalvo::context\n";

    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string text = out.str();
    const fs::path tmp = target.string() + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) {
            std::cerr << "embed-assets: cannot write " << tmp << "\n";
            return 1;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        std::cerr << "embed-assets: cannot write " << target << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
