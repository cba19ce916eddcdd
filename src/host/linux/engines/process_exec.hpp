// Restarting the program in place: the running executable is started anew in
// this process, so the window, its web view and every transfer end with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kalvo::host {

// Replaces this process with `program` run with `argv`; returns only when
// that failed, with the system's error text. Every open descriptor but the
// three standard streams is closed in the new program.
std::string replace_process(const std::string& program, const std::vector<std::string>& argv);

}  // namespace kalvo::host
