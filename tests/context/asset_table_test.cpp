#include <set>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include "context/asset_table.hpp"
#include "tools/embed-assets/perfect_hash.hpp"

using namespace kalvo::context;

namespace {

// A small table built the way the generator builds one.
struct Fixture {
    std::vector<std::string> keys;
    std::vector<std::vector<unsigned char>> packed;
    std::vector<std::string> raw;
    std::vector<AssetBlock> blocks;
    std::vector<AssetSlot> slots;
    kalvo::embed::PerfectHash phf;
    EmbeddedAssetTable table{};

    explicit Fixture(std::vector<std::pair<std::string, int>> entries, std::vector<std::string> contents)
        : raw(std::move(contents)) {
        for (auto& [k, b] : entries) keys.push_back(k);
        for (const auto& r : raw) {
            std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(r.size()) + 16);
            std::size_t size = out.size();
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, r.size(),
                                  reinterpret_cast<const uint8_t*>(r.data()), &size, out.data());
            out.resize(size);
            packed.push_back(out);
        }
        for (std::size_t i = 0; i < raw.size(); ++i) blocks.push_back({packed[i].data(), packed[i].size(), raw[i].size()});
        phf = kalvo::embed::build_perfect_hash(keys);
        for (int k : phf.slot_to_key)
            slots.push_back(k < 0 ? AssetSlot{{}, 0}
                                  : AssetSlot{keys[static_cast<std::size_t>(k)],
                                              static_cast<std::uint32_t>(entries[static_cast<std::size_t>(k)].second)});
        table.assets = AssetMap{phf.hash_key, phf.displacements, slots};
        table.blocks = blocks;
    }
};

std::string text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

Fixture app_like() {
    return Fixture({{"/index.html", 0}, {"/assets/index-DTWPwe0o.js", 1}, {"/assets/index-ni7bhxmd.js", 2},
                    {"/assets/index-DB6XM5hX.css", 3}, {"/favicon.ico", 4}, {"/favicon-16.png", 4},
                    {"/favicon-32.png", 5}, {"/favicon.png", 5}, {"/apple-icon.png", 4},
                    {"/brand/kalvo-icon.png", 6}, {"/brand/kalvo-logo.png", 6}, {"/vite.svg", 4},
                    {"/docs/index.html", 7}, {"/about.html", 8}},
                   {"<html>index</html>", "main()", "notify()", "body{}", "icon", "png32", "brand", "docs", "about"});
}

}  // namespace

TEST(AssetTable, EveryKeyIsFoundExactlyAndNothingElse) {
    auto f = app_like();
    for (std::size_t i = 0; i < f.keys.size(); ++i) {
        const AssetBlock* block = lookup(f.table, f.keys[i]);
        ASSERT_NE(block, nullptr) << f.keys[i];
    }
    for (const char* absent : {"/INDEX.HTML", "/index.htm", "index.html", "/index.html ", "", "/", "/favicon.ico?v=15",
                               "/assets/index-dtwpwe0o.js", "/brand"})
        EXPECT_EQ(lookup(f.table, absent), nullptr) << absent;
    // Keys that share content share the stored block.
    EXPECT_EQ(lookup(f.table, "/favicon.png"), lookup(f.table, "/favicon-32.png"));
    EXPECT_EQ(lookup(f.table, "/brand/kalvo-logo.png"), lookup(f.table, "/brand/kalvo-icon.png"));
    EXPECT_EQ(lookup(EmbeddedAssetTable{}, "/index.html"), nullptr);
}

TEST(AssetTable, RequestsFallBackInOrderAndCarryTheirType) {
    auto f = app_like();
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"/favicon.ico?v=15", "/favicon.ico", "image/x-icon"},
        {"/brand/kalvo-icon.png?v=15#x", "/brand/kalvo-icon.png", "image/png"},
        {"/assets/index-DTWPwe0o.js", "/assets/index-DTWPwe0o.js", "text/javascript; charset=utf-8"},
        {"/assets/index-DB6XM5hX.css", "/assets/index-DB6XM5hX.css", "text/css; charset=utf-8"},
        {"/vite.svg", "/vite.svg", "image/svg+xml"},
        {"/about", "/about.html", "text/html; charset=utf-8"},
        {"/docs", "/docs/index.html", "text/html; charset=utf-8"},
        {"/orders/42", "/index.html", "text/html; charset=utf-8"},
        {"/INDEX.HTML", "/index.html", "text/html; charset=utf-8"},
        {"/", "/index.html", "text/html; charset=utf-8"},
    };
    for (const auto& [request, key, type] : cases) {
        auto served = serve_asset(f.table, request);
        ASSERT_TRUE(served) << request;
        EXPECT_EQ(served->key, key) << request;
        EXPECT_EQ(served->content_type, type) << request;
    }
    EXPECT_EQ(text(serve_asset(f.table, "/about")->bytes), "about");
    EXPECT_EQ(text(serve_asset(f.table, "/favicon.png")->bytes), text(serve_asset(f.table, "/favicon-32.png")->bytes));
}

TEST(AssetTable, CorruptOrMissingBlocksAreNotServedHalf) {
    auto f = app_like();
    f.blocks[0].raw_size += 1;  // recorded size no longer matches the stream
    EXPECT_FALSE(serve_asset(f.table, "/index.html"));
    Fixture only_assets({{"/a.js", 0}}, {"x"});
    EXPECT_FALSE(serve_asset(only_assets.table, "/missing"));
}

std::string source_expression(const std::vector<unsigned char>& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, bytes.data(), bytes.size());
    char b64[64];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

TEST(AssetTable, BuiltTableServesTheFrontEndAndHashesItsScripts) {
    ASSERT_GE(sodium_init(), 0);
    const EmbeddedAssetTable table = embedded_assets();
    auto index = serve_asset(table, "/index.html");
    ASSERT_TRUE(index);
    const std::string page = text(index->bytes);
    EXPECT_NE(page.find("\xd9\x83\xd8\xa7\xd9\x84\xd9\x81\xd9\x88 \xe2\x80\x94"), std::string::npos);

    std::set<std::string> hashed;
    std::string page_script;
    for (const auto& slot : table.assets.slots) {
        if (slot.key.size() < 3 || slot.key.substr(slot.key.size() - 3) != ".js") continue;
        auto script = serve_asset(table, slot.key);
        ASSERT_TRUE(script);
        hashed.insert(source_expression(script->bytes));
        if (page.find("\"" + std::string(slot.key) + "\"") != std::string::npos) page_script = source_expression(script->bytes);
    }
    std::set<std::string> listed;
    for (const auto& h : table.script_hashes) {
        EXPECT_EQ(h.value.size(), 53u);
        EXPECT_EQ(h.algorithm, "sha256");
        listed.insert(std::string(h.value));
    }
    EXPECT_EQ(listed, hashed);
    // The page's own module script comes first.
    if (!page_script.empty()) {
        EXPECT_EQ(table.script_hashes.front().value, page_script);
    }
    EXPECT_TRUE(table.page_hashes.empty());
}
