#include "host/services/body_buffer.hpp"

#include <algorithm>
#include <cstring>

namespace kalvo::services {
namespace {

// Blocks are let go once read through, so none may be large: a body's
// whole length in one block would be held until its last byte is read.
constexpr std::size_t kBlockBytes = 1 << 20;

std::shared_ptr<BodyBlock> new_block(std::size_t capacity) {
    auto block = std::make_shared<BodyBlock>();
    block->bytes = std::make_unique_for_overwrite<char[]>(capacity);
    block->capacity = capacity;
    return block;
}

// Drops the front block once everything in it is copied out and nothing
// more will be written to it.
void drop_read_front(BodyBuffer& buffer) {
    while (!buffer.blocks.empty()) {
        const auto& front = *buffer.blocks.front();
        if (buffer.read_at < front.filled || front.filled < front.capacity) return;
        buffer.blocks.pop_front();
        buffer.read_at = 0;
    }
}

}  // namespace

void body_append(BodyBuffer& buffer, std::string_view bytes) {
    while (!bytes.empty()) {
        if (buffer.blocks.empty() || buffer.blocks.back()->filled == buffer.blocks.back()->capacity) {
            const bool first = buffer.blocks.empty() && buffer.reserve > 0;
            const auto size = first ? std::min(buffer.reserve, kBlockBytes) : kBlockBytes;
            buffer.reserve = 0;
            buffer.blocks.push_back(new_block(std::max<std::size_t>(size, 1)));
            if (buffer.blocks.size() == 1) buffer.read_at = 0;
        }
        auto& block = *buffer.blocks.back();
        const auto n = std::min(bytes.size(), block.capacity - block.filled);
        std::memcpy(block.bytes.get() + block.filled, bytes.data(), n);
        block.filled += n;
        buffer.buffered += n;
        bytes.remove_prefix(n);
    }
}

std::size_t body_copy_out(BodyBuffer& buffer, char* out, std::size_t count) {
    std::size_t copied = 0;
    while (copied < count && buffer.buffered > 0) {
        const auto& front = *buffer.blocks.front();
        const auto n = std::min(count - copied, front.filled - buffer.read_at);
        std::memcpy(out + copied, front.bytes.get() + buffer.read_at, n);
        buffer.read_at += n;
        buffer.buffered -= n;
        copied += n;
        drop_read_front(buffer);
    }
    return copied;
}

void body_clear(BodyBuffer& buffer) {
    buffer.blocks.clear();
    buffer.read_at = 0;
    buffer.buffered = 0;
}

}  // namespace kalvo::services
