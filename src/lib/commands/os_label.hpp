// The operating-system label: product name, feature-update version and build,
// read from the Windows registry through its command-line tool "reg".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kalvo {

// The label, e.g. "Windows 11 23H2 (22631)"; never fails, degrading down to
// "Windows" when nothing can be read.
std::string os_label();

// One value under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, or no
// value when the tool cannot run, fails or does not name it.
std::optional<std::string> read_registry_value(const std::string& value_name);

// The parts above that need no tool, for testing and for other platforms.
std::optional<std::string> registry_value_from_output(std::string_view output, std::string_view value_name);
std::string os_label_from(const std::optional<std::string>& build, const std::optional<std::string>& version);

}  // namespace kalvo
