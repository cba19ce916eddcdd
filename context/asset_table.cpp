/*
 * Finds embedded files by key, decompresses them and answers request paths with them. serve_asset
 * tries a list of candidate keys through lookup, decodes the first block found and labels it by
 * the key that matched, not by the path requested. Lookup repeats the arithmetic used to build the
 * table, so a change to that hash requires the table to be generated again.
 */
#include "context/asset_table.hpp"

#include <brotli/decode.h>

#include "context/asset_hash.hpp"

namespace kalvo::context {

const AssetBlock* lookup(const EmbeddedAssetTable& table, std::string_view key) {
    const auto& map = table.assets;
    // An empty table would otherwise lead to a modulo by zero below.
    if (map.slots.empty() || map.displacements.empty()) return nullptr;
    const KeyHash h = key_hash(key, map.hash_key);
    const auto& [d1, d2] = map.displacements[h.g % map.displacements.size()];
    const AssetSlot& slot = map.slots[slot_of(h, d1, d2, static_cast<std::uint32_t>(map.slots.size()))];
    // An absent key still hashes to some slot, so only this comparison proves a match.
    if (slot.key.empty() || slot.key != key || slot.block >= table.blocks.size()) return nullptr;
    return &table.blocks[slot.block];
}

std::string content_type_for(std::string_view key) {
    auto dot = key.rfind('.');
    auto slash = key.rfind('/');
    // A dot inside a directory name is no extension: "/a.b/c" counts as having none.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "application/octet-stream";
    const std::string_view ext = key.substr(dot);
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".png", "image/png"}, {".ico", "image/x-icon"}, {".svg", "image/svg+xml"},
        {".json", "application/json"}, {".woff2", "font/woff2"}, {".woff", "font/woff"},
        {".webp", "image/webp"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"},
    };
    for (const auto& [e, type] : types)
        if (e == ext) return std::string(type);
    return "application/octet-stream";
}

std::optional<std::vector<unsigned char>> decode_block(const AssetBlock& block) {
    // One spare byte: a stream that decodes to more than its recorded size is
    // refused instead of being cut short silently.
    std::vector<unsigned char> out(block.raw_size + 1);
    // Holds the buffer's capacity going in and the decoded length coming out.
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(block.size, block.data, &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
        size != block.raw_size)
        return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssetTable& table, std::string_view request_path) {
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    const std::string base(path);
    // For "/" the keys are "/", "/.html", "//index.html" and "/index.html".
    for (const std::string& key : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
        const AssetBlock* block = lookup(table, key);
        if (!block) continue;
        auto bytes = decode_block(*block);
        // A damaged block ends the search; it does not fall through to the index page.
        if (!bytes) return std::nullopt;
        return ServedAsset{key, content_type_for(key), std::move(*bytes)};
    }
    return std::nullopt;
}

}  // namespace kalvo::context
