// What the save dialog is set up with, and what becomes of the chosen name.
#pragma once

#include <string>
#include <vector>

#include "lib/command_call.hpp"

namespace kalvo::services {

// The one file-type entry: "*." + each extension (none for an empty list).
std::vector<std::string> save_dialog_patterns(const SaveDialogRequest& request);

// A chosen file name typed without an extension gets the first extension of
// the request; any other name is kept as chosen.
std::string with_default_extension(const std::string& path, const SaveDialogRequest& request);

}  // namespace kalvo::services
