#include "host/call_text.hpp"

namespace kalvo::host {

std::variant<nlohmann::json, std::string> parse_call_json(const std::string& text) {
    if (text.empty()) return nlohmann::json(nullptr);
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        const std::string what = e.what();
        if (what.find("surrogate") != std::string::npos)
            return std::string("invalid arguments: a text holds a lone UTF-16 surrogate, which is not a character");
        return std::string("invalid arguments: the arguments are not valid JSON");
    }
}

}  // namespace kalvo::host
