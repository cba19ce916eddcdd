// The commands that write files for the page: documents to print, exports
// saved where the operator chooses, and HTML reports opened in their viewer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"

namespace kalvo {

// Stores a document in the print-job folder under its safe name; gives the
// full path.
Result<std::string> write_temp_file(const AppHandle& app, const std::string& file_name,
                                           const std::vector<std::uint8_t>& bytes);

// Asks the operator for a place and writes `contents` there; gives the chosen
// path, or no value when the dialog was cancelled.
Result<std::optional<std::string>> save_export_file(const AppHandle& app, const std::string& default_name,
                                                           const std::string& contents,
                                                           const std::string& filter_name,
                                                           const std::vector<std::string>& extensions);

// Writes a whole HTML report into the application folder and opens it with
// the default program; gives the report's full path.
Result<std::string> open_html_report(const AppHandle& app, const std::string& contents);

// Removes what writes of earlier runs, killed midway, left behind in the
// program's folders (their temporary ".kalvo-<process id>.part" files); run
// once at start.
void remove_unfinished_writes();

}  // namespace kalvo
