/*
 * Turns one request line into a command name and the raw text of its arguments. The value of
 * "args" is located by its span and replaced with null in a short copy, and that copy is what gets
 * parsed. A line without arguments is parsed whole.
 */
#include "request_line.hpp"

#include "lib/dispatch/member_spans.hpp"
#include "lib/json/reader.hpp"
#include "lib/json/typed.hpp"

namespace kalvo::tools {

Result<Request> read_request_line(std::string line) {
    using R = Result<Request>;
    Request request{{}, "null"};
    std::optional<std::string> rest;  // the line without its arguments, when it has some
    if (const auto members = dispatch::top_level_members(line)) {
        // Walks from the back, so of several "args" keys the last one counts.
        for (auto it = members->rbegin(); it != members->rend(); ++it) {
            if (it->raw_key != "args") continue;
            rest = dispatch::cut_out(line, it->value_begin, it->value_end, "null");
            // The arguments keep the line's own buffer: no copy of a long document.
            line.erase(it->value_end);
            // The tail went first because cutting the head shifts the offsets after it.
            line.erase(0, it->value_begin);
            request.args_json = std::move(line);
            break;
        }
    }
    auto parsed = json::parse(rest ? *rest : line);
    if (!parsed) return R::fail(parsed.error);
    if (!parsed->is_object()) return R::fail("a request line must be an object");
    const auto cmd = json::find_field(*parsed, "cmd");
    if (!cmd.value) return R::fail(json::missing_field("cmd"));
    auto name = json::to_text(*cmd.value);
    if (!name) return R::fail(name.error);
    request.cmd = std::move(*name);
    return R::ok(std::move(request));
}

}  // namespace kalvo::tools
