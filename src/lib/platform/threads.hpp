// A thread of its own for work that needs more stack than the calling
// thread has.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "lib/result.hpp"

namespace kalvo::platform {

// Runs `body` on a new thread with a stack of `stack_bytes`, named `name`
// (cut to what the system keeps), and waits for it to end. Fails with the
// system's message when the thread cannot be created; `body` must not throw.
Result<void> run_on_own_thread(const char* name, std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace kalvo::platform
