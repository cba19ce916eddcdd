// A response body served while it arrives: the platform's scheme reads it
// into its own buffer, as the transfer behind it fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kalvo::services {

// What one read gave: `size` bytes copied, none at the end, or a failure.
struct StreamRead {
    std::size_t size = 0;
    std::optional<std::string> error;
};

struct BodyStream {
    // Copies at most `count` bytes into `buffer` and calls `done` once: at
    // once when bytes, the end or a failure are there, else later from the
    // transfer's thread. One read at a time; `buffer` stays valid until
    // `done`, or until `abandon` said it dropped the read.
    std::function<void(void* buffer, std::size_t count, std::function<void(StreamRead)> done)> read;
    // Drops the waiting read, if any; true when one was dropped (its `done`
    // is never called and its buffer never written).
    std::function<bool()> abandon;
    // The reader lets go, whether it read everything or not: the transfer
    // and what it holds are released.
    std::function<void()> close;
    int status = 200;
    std::string content_type;
    std::optional<std::uint64_t> length;  // known only when the bytes arrive as sent
};

}  // namespace kalvo::services
