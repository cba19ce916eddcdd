// The key hash of the embedded asset map, shared by the generator (which
// chooses the hash key and displacements when the program is built) and the
// lookup (which repeats the arithmetic at run time).
#pragma once

#include <cstdint>
#include <string_view>

namespace kalvo::context {

struct KeyHash {
    std::uint32_t g, f1, f2;
};

constexpr std::uint64_t mix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr KeyHash key_hash(std::string_view key, std::uint64_t hash_key) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ hash_key;
    for (char c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    const std::uint64_t a = mix64(h);
    const std::uint64_t b = mix64(a ^ hash_key);
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
            static_cast<std::uint32_t>(b)};
}

// The slot a key lands in, given its bucket's displacement pair.
constexpr std::uint32_t slot_of(const KeyHash& h, std::uint32_t d1, std::uint32_t d2, std::uint32_t slots) {
    return (d2 + h.f1 * d1 + h.f2) % slots;
}

}  // namespace kalvo::context
