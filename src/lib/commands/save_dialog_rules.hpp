// How a save dialog turns the page's extension list into its one file-type
// entry. Shared by every platform's dialog and by the stand-in dialogs.
#pragma once

#include <string>
#include <vector>

namespace kalvo {

// "*." + each extension, joined with ";" ("" for an empty list).
std::string save_filter_pattern(const std::vector<std::string>& extensions);

// The chosen path with "." + the first extension appended when its file name
// has no extension of its own; unchanged when the list is empty.
std::string with_default_extension(std::string chosen, const std::vector<std::string>& extensions);

}  // namespace kalvo
