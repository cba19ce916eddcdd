// The process's environment and standard streams as the program reads them.
#pragma once

#include <optional>
#include <string>

namespace kalvo::platform {

// The variable's value as UTF-8 text, or no value when it is unset. A value
// that is no valid Unicode comes back as bytes that are no valid UTF-8.
std::optional<std::string> environment_text(const char* name);

// Standard input and output carry bytes unchanged (no line-end conversion).
void use_binary_standard_streams();

}  // namespace kalvo::platform
