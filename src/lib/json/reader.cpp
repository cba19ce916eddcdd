/*
 * Builds a Value tree by letting nlohmann's SAX parser drive a Builder. Containers still open wait
 * on a stack; a finished value goes into the one on top, or becomes the root when the stack is
 * empty. Meanwhile the iterators record in a shared ReadMark how many bytes the lexer took, and
 * the Builder notes where each accepted token ended. When the parser fails, describe starts from
 * that end to find the offending token and leaves the wording to describe_fault. The root is taken
 * only after a successful parse.
 */
#include "lib/json/reader.hpp"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>

#include "lib/json/faults.hpp"

namespace kalvo::json {
namespace {

using detail::Expecting;

constexpr std::size_t depth_limit = 128;  // the 128th open container is refused

// How far the lexer has read, so that a fault can be placed at the token
// that caused it rather than where the lexer happened to stop.
struct ReadMark {
    std::size_t index = 0;
    // Once set it stays set; number_end depends on it.
    bool reached_end = false;
};

struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    // Copies of an iterator point to the same mark, so the count survives when the library copies
    // iterators.
    ReadMark* mark = nullptr;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++mark->index;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const {
        bool same = at == other.at;
        // Comparing equal to the end iterator shows that the text has run out, so it is noted
        // here. operator!= goes through this operator so that it leaves the same note.
        if (same) mark->reached_end = true;
        return same;
    }
    bool operator!=(const CountingIterator& other) const { return !(*this == other); }
};

struct Frame {
    Value value;
    // The key waiting for its value: key() fills it, add() moves it out.
    std::string key;
    // An array counts when a value is added, an object already at its key. describe uses it only
    // to tell the first place from a later one.
    std::size_t count = 0;  // elements, or keys seen
};

class Builder {
public:
    Builder(std::string_view text, ReadMark& mark) : text_(text), mark_(mark) {}

    bool null() { return add(Value(nullptr)); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(std::int64_t i) { return add_number(Value(i)); }
    bool number_unsigned(std::uint64_t u) { return add_number(Value(u)); }
    bool number_float(double d, const std::string&) {
        if (!std::isfinite(d)) {
            fault_ = detail::located("number out of range", text_, number_end());
            return false;
        }
        return add_number(Value(d));
    }
    bool string(std::string& s) { return add(Value(std::move(s))); }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Value(Object{})); }
    bool start_array(std::size_t) { return open(Value(Array{})); }
    bool key(std::string& k) {
        Frame& top = stack_.back();
        top.key = std::move(k);
        ++top.count;
        last_end_ = mark_.index;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) {
        // A fault already set by a callback is kept.
        if (fault_.empty()) fault_ = describe(ex.what());
        return false;
    }

    std::string take_fault() { return std::move(fault_); }
    Value take_root() { return std::move(root_); }

private:
    // After a number the lexer has read one byte beyond it (unless the text
    // ended there), then put it back.
    std::size_t number_end() const { return mark_.reached_end ? mark_.index : mark_.index - 1; }

    bool add_number(Value v) {
        bool ok = add(std::move(v));
        // Must come after add(), which sets the end to the lexer's position, one byte too far when
        // a number is followed by more text. For `[1,` the index is 3 and the end becomes 2.
        last_end_ = number_end();
        return ok;
    }

    bool add(Value v) {
        last_end_ = mark_.index;
        if (stack_.empty()) {
            root_ = std::move(v);
            done_ = true;
            return true;
        }
        Frame& top = stack_.back();
        if (top.value.is_array()) {
            std::get<Array>(top.value.data).push_back(std::move(v));
            ++top.count;
        } else {
            std::get<Object>(top.value.data).emplace_back(std::move(top.key), std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        // With 126 containers open the sum is 127 and one more may open; with 127 open it is 128
        // and the opening is refused.
        if (stack_.size() + 1 >= depth_limit) {
            fault_ = detail::located("recursion limit exceeded", text_, mark_.index);
            return false;
        }
        stack_.push_back(Frame{std::move(container), {}, 0});
        last_end_ = mark_.index;
        return true;
    }

    bool close() {
        // The container leaves the stack before it is added, so that add() finds its parent on top
        // and not the container itself.
        Value v = std::move(stack_.back().value);
        stack_.pop_back();
        return add(std::move(v));
    }

    std::size_t skip_space(std::size_t i) const {
        while (i < text_.size() && is_space(text_[i])) ++i;
        return i;
    }

    // Past white space, and past `sep` when it comes next.
    std::size_t skip_separator(std::size_t i, char sep) const {
        i = skip_space(i);
        if (i < text_.size() && text_[i] == sep) i = skip_space(i + 1);
        return i;
    }

    std::string describe(std::string_view message) const {
        // The parser's state is read from phrases in nlohmann's message, so these tests depend on
        // the library's wording. The key and separator phrases must be tested before the plain
        // "while parsing object ", which both of them contain.
        auto has = [&](std::string_view part) { return message.find(part) != std::string_view::npos; };
        std::size_t from = skip_space(last_end_);
        if (has("number overflow")) {
            // Steps over a comma or a colon to the number, then over its characters. In
            // `[1,1e999]` the last end is 2, the number starts at 3 and the fault lands at column
            // 8.
            std::size_t end = skip_separator(skip_separator(last_end_, ','), ':');
            while (end < text_.size() && std::string_view("0123456789+-.eE").find(text_[end]) != std::string_view::npos)
                ++end;
            return detail::located("number out of range", text_, end);
        }
        Expecting what = Expecting::value;
        if (has("while parsing object key")) {
            bool first = stack_.empty() || stack_.back().count == 0;
            what = first ? Expecting::first_key : Expecting::key_after_comma;
            // In `{"a":1,}` the last end is 6; passing the comma gives 7, the closing brace, which
            // is reported as a trailing comma at column 8.
            if (!first) from = skip_separator(last_end_, ',');
        } else if (has("while parsing object separator")) {
            what = Expecting::colon;
        } else if (has("while parsing object ")) {
            what = Expecting::object_comma_or_end;
        } else if (has("while parsing array")) {
            what = Expecting::array_comma_or_end;
        } else if (done_ || has("; expected end of input")) {
            what = Expecting::end_of_input;
        } else if (!stack_.empty() && stack_.back().value.is_array()) {
            bool first = stack_.back().count == 0;
            what = first ? Expecting::first_element : Expecting::element_after_comma;
            if (!first) from = skip_separator(last_end_, ',');
        } else if (!stack_.empty()) {
            // The key was the last accepted token, so the colon lies between it and the faulty
            // value.
            from = skip_separator(last_end_, ':');
        }
        return detail::describe_fault(text_, from, what);
    }

    std::string_view text_;
    ReadMark& mark_;
    std::vector<Frame> stack_;
    Value root_;
    bool done_ = false;
    // Index just past the last accepted token. Commas and colons have no callback, which is why
    // describe has to step over them.
    std::size_t last_end_ = 0;
    std::string fault_;
};

}  // namespace

Result<Value> parse(std::string_view text) {
    // The lexer would skip a byte order mark; the reader does not accept one.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") return Result<Value>::fail(detail::located("expected value", text, 1));
    // The iterators write this mark and the builder reads it, so it has to be the same object and
    // outlive them.
    ReadMark mark;
    Builder builder(text, mark);
    CountingIterator first{text.data(), &mark};
    CountingIterator last{text.data() + text.size(), &mark};
    // `true` makes anything but white space after the value an error; `false` means comments are
    // not skipped.
    bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json, true, false);
    if (!ok) {
        std::string fault = builder.take_fault();
        if (fault.empty()) fault = detail::located("expected value", text, 0);
        return Result<Value>::fail(std::move(fault));
    }
    return Result<Value>::ok(builder.take_root());
}

}  // namespace kalvo::json
