// The file name the save dialog proposes for an export. The page asks for
// it, so it is only ever a name: no folder part, no characters that hide
// what the name is (controls, line breaks, bidirectional overrides), and the
// export's own extension at its end.
#pragma once

#include <string>
#include <vector>

namespace kalvo {

// The base name of `requested` (after its last "/" or "\"), without C0 and C1
// controls, DEL and the bidirectional marks and overrides; "." and ".." give
// "export". When `extensions` is not empty and the name does not already end
// in "." + its first element (any case), that ending is added.
std::string suggested_file_name(const std::string& requested, const std::vector<std::string>& extensions);

}  // namespace kalvo
