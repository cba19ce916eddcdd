// Finding the members of a JSON object's top level without reading their
// values, so that a large value (a document as an array of numbers) can be
// cut out and decoded on its own. The scan does not check the grammar: what
// is left of the text must still go through the JSON reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kalvo::dispatch {

struct MemberSpan {
    std::string_view raw_key;  // between the quotes, escapes not decoded
    std::size_t value_begin = 0;
    std::size_t value_end = 0;  // one past the value's last byte
};

// The top-level members of `text` in document order, or no value when `text`
// does not look like one object.
std::optional<std::vector<MemberSpan>> top_level_members(std::string_view text);

// `text` with [begin, end) replaced by `replacement`.
std::string cut_out(std::string_view text, std::size_t begin, std::size_t end, std::string_view replacement);

}  // namespace kalvo::dispatch
