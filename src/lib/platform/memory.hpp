// Hints about large buffers (a document to print arrives as tens of megabytes).
#pragma once

#include <cstddef>

namespace kalvo::platform {

// Asks the system to back [data, data + size) with large pages where it can,
// before the buffer is first written. Touching fresh memory page by page is
// the main cost of taking in a large document on some machines. A hint only.
void prefer_huge_pages(void* data, std::size_t size);

}  // namespace kalvo::platform
