#include "lib/platform/memory.hpp"

namespace kalvo::platform {

// Large pages on Windows need a privilege that an ordinary account lacks and
// must be asked for when the memory is reserved, not afterwards: no hint.
void prefer_huge_pages(void* /*data*/, std::size_t /*size*/) {}

}  // namespace kalvo::platform
