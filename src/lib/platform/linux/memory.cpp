/*
 * Asks for huge pages on the whole 2 MiB blocks inside a range: 5 MiB starting at 3 MiB gives 4 to
 * 8 MiB. It is only advice, so failure is ignored.
 */
#include "lib/platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace kalvo::platform {

void prefer_huge_pages(void* data, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (size < 2 * kHugePage) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace kalvo::platform
