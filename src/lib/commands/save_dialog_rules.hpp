// How a save dialog turns the page's extension list into its one file-type
// entry, and what becomes of the chosen name. Shared by every platform's
// dialog and by the stand-in dialogs.
#pragma once

#include <string>
#include <vector>

namespace kalvo {

// "*." + each extension, one pattern each (none for an empty list).
std::vector<std::string> save_filter_patterns(const std::vector<std::string>& extensions);

// The same patterns joined with ";" ("" for an empty list).
std::string save_filter_pattern(const std::vector<std::string>& extensions);

// A chosen file name typed without an extension (nothing after its last dot,
// or a dot only at its start) gets "." + the first extension, or just the
// extension after a trailing dot; any other name, or an empty list, keeps the
// path as chosen.
std::string with_default_extension(std::string chosen, const std::vector<std::string>& extensions);

}  // namespace kalvo
