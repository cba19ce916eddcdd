#include "host/services/http_args.hpp"
#include "host/services/http_request_rules.hpp"

#include <algorithm>

#include "host/services/binary_placeholder.hpp"

namespace kalvo::services {
namespace {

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

std::optional<std::string> add_header(HttpRequest& request, const nlohmann::json& name, const nlohmann::json& value) {
    if (!name.is_string() || !value.is_string()) return "invalid header: names and values must be strings";
    const auto& key = name.get_ref<const std::string&>();
    const auto& text = value.get_ref<const std::string&>();
    if (!is_token(key) || !is_header_value(text)) return "invalid header: " + key;
    if (auto refusal = forbidden_header_refusal(key, text)) return refusal;
    request.headers.emplace_back(key, text);
    return std::nullopt;
}

}  // namespace

std::variant<HttpRequest, std::string> read_fetch_args(const nlohmann::json& args,
                                                       const std::vector<std::vector<std::uint8_t>>& binary) {
    HttpRequest request;
    if (!args.is_object() || !args.contains("url") || !args["url"].is_string()) return std::string("fetch needs a url");
    request.url = args["url"].get<std::string>();
    if (auto method = args.find("method"); method != args.end() && !method->is_null()) {
        if (!method->is_string() || !is_token(method->get<std::string>())) return std::string("invalid method");
        request.method = method->get<std::string>();
        std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        if (auto refusal = forbidden_method_refusal(request.method)) return *refusal;
    }
    if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
        if (headers->is_object()) {
            for (const auto& [name, value] : headers->items()) {
                if (auto error = add_header(request, name, value)) return *error;
            }
        } else if (headers->is_array()) {
            for (const auto& pair : *headers) {
                if (!pair.is_array() || pair.size() != 2) return std::string("invalid header: expected [name, value]");
                if (auto error = add_header(request, pair[0], pair[1])) return *error;
            }
        } else {
            return std::string("invalid headers");
        }
    }
    if (auto body = args.find("body"); body != args.end() && !body->is_null()) {
        if (body->is_string()) {
            request.body = body->get<std::string>();
        } else if (body->is_object()) {
            const auto index = binary_placeholder_index(*body);
            if (!index || *index >= binary.size()) return std::string("invalid body");
            const auto& bytes = binary[*index];
            request.body.assign(bytes.begin(), bytes.end());
        } else if (body->is_array()) {
            request.body.reserve(body->size());
            for (const auto& byte : *body) {
                if (!byte.is_number_integer() || byte.get<std::int64_t>() < 0 || byte.get<std::int64_t>() > 255) return std::string("invalid body: expected bytes");
                request.body.push_back(static_cast<char>(byte.get<std::uint8_t>()));
            }
        } else {
            return std::string("invalid body");
        }
    }
    if (request.method == "GET" || request.method == "HEAD") {
        if (!request.body.empty()) return std::string("a " + request.method + " request cannot have a body");
    }
    return request;
}

}  // namespace kalvo::services
