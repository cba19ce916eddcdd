// The front end's built files, compiled into the program brotli-compressed,
// and how the app's scheme serves them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvo::context {

struct AssetBlock {
    const unsigned char* data;  // the brotli stream
    std::size_t size;           // stored bytes
    std::size_t raw_size;       // bytes after decoding
};

struct AssetSlot {
    std::string_view key;  // "/assets/index-….js"; empty for an unused slot
    std::uint32_t block;
};

struct ScriptHash {
    std::string_view algorithm;  // "sha256"
    std::string_view value;      // "'sha256-<base64>'", 53 characters
};

// A constant-time exact map: the bucket of a key's hash picks a displacement
// pair, the pair picks exactly one slot, and the slot's key is compared.
struct AssetMap {
    std::uint64_t hash_key = 0;
    std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::span<const AssetSlot> slots;
};

struct PageHashes {
    std::string_view page;
    std::span<const ScriptHash> hashes;
};

struct EmbeddedAssetTable {
    AssetMap assets;
    std::span<const AssetBlock> blocks;
    std::span<const ScriptHash> script_hashes;
    std::span<const PageHashes> page_hashes;  // empty: the page has no inline scripts
};

// The table generated from dist/ when the program is built.
EmbeddedAssetTable embedded_assets();

// The stored block of `key`, or null when the key is absent.
const AssetBlock* lookup(const EmbeddedAssetTable& table, std::string_view key);

struct ServedAsset {
    std::string key;           // the key that answered
    std::string content_type;  // from the key's extension
    std::vector<unsigned char> bytes;
};

// Path as requested (query and fragment are dropped), then its fall-backs:
// path + ".html", path + "/index.html", "/index.html". No value only when
// even the index page is missing or a block does not decode.
std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path);

std::string content_type_for(std::string_view key);

// Decodes one block into a buffer of its raw size.
std::optional<std::vector<unsigned char>> decode_block(const AssetBlock& block);

}  // namespace kalvo::context
