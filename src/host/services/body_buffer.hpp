// The bytes of a response body between the transfer and the page: blocks
// written once as they arrive and copied out once into the reader's buffer.
// The first block is sized from the announced length when that is short.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>

namespace kalvo::services {

struct BodyBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t filled = 0;
};

struct BodyBuffer {
    std::deque<std::shared_ptr<BodyBlock>> blocks;  // front: the oldest bytes not handed on
    std::size_t read_at = 0;                        // offset in the front block
    std::size_t buffered = 0;                       // bytes not handed on yet
    std::size_t reserve = 0;                        // size of the first block, when known
};

// Writes `bytes` behind what is buffered.
void body_append(BodyBuffer& buffer, std::string_view bytes);

// Copies at most `count` bytes into `out`; the blocks read through are let go.
std::size_t body_copy_out(BodyBuffer& buffer, char* out, std::size_t count);

// Lets go of every block.
void body_clear(BodyBuffer& buffer);

}  // namespace kalvo::services
