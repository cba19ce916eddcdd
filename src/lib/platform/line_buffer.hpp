// The buffer a child's output is read through, and the part of reading a
// line that is the same on every system: taking the buffered bytes up to and
// including the next line feed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace kalvo::platform {

struct LineBuffer {
    char bytes[8192];
    std::size_t filled = 0, used = 0;

    bool drained() const { return used == filled; }

    // After a read of `count` bytes into `bytes`.
    void refilled(std::size_t count) {
        filled = count;
        used = 0;
    }

    // Appends to `line` what the buffer holds of the current line; true
    // when a line feed ended it.
    bool take_line(std::string& line) {
        const char* start = bytes + used;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', filled - used));
        const std::size_t take = newline ? static_cast<std::size_t>(newline - start) + 1 : filled - used;
        line.append(start, take);
        used += take;
        return newline != nullptr;
    }
};

}  // namespace kalvo::platform
