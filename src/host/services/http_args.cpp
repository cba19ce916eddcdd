/*
 * Turns the page's untyped fetch arguments into an HttpRequest, or into the text of the first
 * refusal met. The URL, method, headers and body are read in that order, each checked before it is
 * stored, and the helpers report failure as a Result that read_fetch_args passes on under its own
 * type. The rule tying method to body comes last, since it needs both.
 */
#include "host/services/http_args.hpp"
#include "host/services/http_request_rules.hpp"

#include <algorithm>

#include "host/services/binary_placeholder.hpp"

namespace kalvo::services {
namespace {

// Accepts one or more letters, digits or the listed marks, for method and header names alike. The
// cast matters because std::isalnum is undefined for negative char values.
bool is_token(const std::string& text) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) || extra.find(c) != std::string_view::npos;
    });
}

// A value that could end the header line early would let page text add
// headers or requests of its own.
bool is_header_value(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

Result<void> add_header(HttpRequest& request, const nlohmann::json& name, const nlohmann::json& value) {
    using R = Result<void>;
    if (!name.is_string() || !value.is_string()) return R::fail("invalid header: names and values must be strings");
    const auto& key = name.get_ref<const std::string&>();
    const auto& text = value.get_ref<const std::string&>();
    if (!is_token(key) || !is_header_value(text)) return R::fail("invalid header: " + key);
    if (auto allowed = forbidden_header_refusal(key, text); !allowed) return allowed;
    request.headers.emplace_back(key, text);
    return R::ok();
}

}  // namespace

Result<HttpRequest> read_fetch_args(const nlohmann::json& args, const std::vector<std::vector<std::uint8_t>>& binary) {
    using R = Result<HttpRequest>;
    HttpRequest request;
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) return R::fail("fetch needs a url");
    request.url = args["url"].get<std::string>();
    // A null method counts as absent and leaves HttpRequest's default; null headers and body are
    // likewise skipped.
    if (auto method = args.find("method"); method != args.end() && !method->is_null()) {
        if (!method->is_string() || !is_token(method->get<std::string>())) return R::fail("invalid method");
        request.method = method->get<std::string>();
        // Upper case comes before the refusal check and the GET/HEAD test below, so "get" cannot
        // slip past either.
        std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (auto allowed = forbidden_method_refusal(request.method); !allowed) return R::fail(std::move(allowed.error));
    }
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        if (headers->is_object()) {
            for (const auto& [name, value] : headers->items()) {
                if (auto added = add_header(request, name, value); !added) return R::fail(std::move(added.error));
            }
        } else if (headers->is_array()) {
            // Unlike the object form, pairs may repeat a name; each becomes its own entry, in the
            // page's order.
            for (const auto& pair : *headers) {
                if (!pair.is_array() || pair.size() != 2) return R::fail("invalid header: expected [name, value]");
                if (auto added = add_header(request, pair[0], pair[1]); !added) return R::fail(std::move(added.error));
            }
        } else {
            return R::fail("invalid headers");
        }
    }
    if (auto body = args.find("body"); body != args.end() && !body->is_null()) {
        if (body->is_string()) {
            request.body = body->get<std::string>();
        } else if (body->is_object()) {
            const auto index = binary_placeholder_index(*body);
            // With two byte arrays, index 1 picks the second and index 2 is refused.
            if (!index || *index >= binary.size()) return R::fail("invalid body");
            const auto& bytes = binary[*index];
            request.body.assign(bytes.begin(), bytes.end());
        } else if (body->is_array()) {
            request.body.reserve(body->size());
            for (const auto& byte : *body) {
                // The range is tested at 64 bits because narrowing first would turn 256 into 0.
                if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) return R::fail("invalid body: expected bytes");
                request.body.push_back(static_cast<char>(byte.get<std::uint8_t>()));
            }
        } else {
            return R::fail("invalid body");
        }
    }
    // The test is on the bytes read, so a GET with "" or [] as its body still passes.
    if (request.method == "GET" || request.method == "HEAD") {
        if (!request.body.empty()) return R::fail("a " + request.method + " request cannot have a body");
    }
    return R::ok(std::move(request));
}

}  // namespace kalvo::services
