// What the shared half of child processes (process.cpp) asks of each
// system's half (linux/process.cpp, windows/process.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "lib/result.hpp"
#include "lib/platform/process.hpp"

namespace kalvo::platform {

// One read of the child's output into `into`, waiting at the latest until
// `deadline`: the number of bytes read (0 once the output has ended), or the
// system's error text (timed_out_text() at the deadline).
Result<std::size_t> read_output(ChildOutput& output, char* into, std::size_t size, Deadline deadline);

// The system's error text for a wait that reached its deadline.
std::string timed_out_text();

}  // namespace kalvo::platform
