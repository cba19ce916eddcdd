// Chooses the hash key and the displacement pairs of the asset map so that
// every key lands in its own slot (one slot per key, about five keys per
// bucket).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/asset_hash.hpp"

namespace kalvo::embed {

// displacements is indexed by bucket, slot_to_key by slot.
struct PerfectHash {
    std::uint64_t hash_key = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
    std::vector<int> slot_to_key;  // index into the key list, or -1
};

// Makes one attempt under hash_key: keys are grouped into buckets by g, then each bucket takes the
// first pair (d1, d2) that sends its keys to free slots. Gives up as soon as one bucket has no
// such pair.
inline std::optional<PerfectHash> try_build(const std::vector<std::string>& keys, std::uint64_t hash_key) {
    using context::key_hash;
    using context::slot_of;
    const auto n = static_cast<std::uint32_t>(keys.size());
    // Rounds up: 11 keys give (11 + 4) / 5 = 3 buckets.
    const std::uint32_t buckets = std::max<std::uint32_t>(1, (n + 4) / 5);
    std::vector<context::KeyHash> hashes;
    std::vector<std::vector<int>> members(buckets);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        hashes.push_back(key_hash(keys[i], hash_key));
        members[hashes.back().g % buckets].push_back(static_cast<int>(i));
    }
    std::vector<std::uint32_t> order(buckets);
    for (std::uint32_t b = 0; b < buckets; ++b) order[b] = b;
    // Large buckets go first, while more slots are free; the stable sort keeps ties in bucket
    // order, so the result is repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](auto a, auto b) { return members[a].size() > members[b].size(); });

    PerfectHash out{hash_key, std::vector<std::pair<std::uint32_t, std::uint32_t>>(buckets, {0, 0}),
                    std::vector<int>(n, -1)};
    for (auto b : order) {
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                std::vector<std::uint32_t> chosen;
                bool ok = true;
                for (int k : members[b]) {
                    auto s = slot_of(hashes[static_cast<std::size_t>(k)], d1, d2, n);
                    // Slots picked for this same bucket are not yet in slot_to_key, so chosen has
                    // to be searched too.
                    if (out.slot_to_key[s] != -1 || std::find(chosen.begin(), chosen.end(), s) != chosen.end()) {
                        ok = false;
                        break;
                    }
                    chosen.push_back(s);
                }
                if (!ok) continue;
                // Written only once the whole bucket fits, so a rejected pair leaves no marks.
                for (std::size_t i = 0; i < chosen.size(); ++i) out.slot_to_key[chosen[i]] = members[b][i];
                out.displacements[b] = {d1, d2};
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }
    return out;
}

// Keys must be unique. Deterministic: the same keys give the same map.
inline PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
    // With no keys try_build has no pair to try and would fail on every attempt.
    if (keys.empty()) return PerfectHash{0x9e3779b97f4a7c15ULL, {{0, 0}}, {}};
    // Attempts have no limit: equal keys share a slot under every hash_key, so duplicates would
    // loop here forever.
    for (std::uint64_t attempt = 1;; ++attempt)
        if (auto built = try_build(keys, context::mix64(attempt))) return *built;
}

}  // namespace kalvo::embed
