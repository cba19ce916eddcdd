#pragma once

#include <string>
#include <string_view>

namespace kalvo {

// A file name that is safe to join to a folder: one character out for every
// character in (ASCII letters, digits, "-" and "." kept, anything else "_"),
// so the result is plain ASCII with no separators. A result that is empty or
// only dots would name the folder itself or its parent and becomes
// "document.bin". A name that Windows keeps for a device (CON, NUL, COM1,
// ... with or without an extension, in any case) gets "_" for its first
// character, so that it names a file.
std::string sanitize_file_name(std::string_view requested);

}  // namespace kalvo
