/*
 * Turns a Value into JSON text by appending to one string that the caller owns. write starts from
 * an empty string and hands it to write_to, which visits the variant and calls itself for the
 * elements of arrays and objects. Strings and object keys share write_string, so both are quoted
 * and escaped alike.
 */
#include "lib/json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kalvo::json {

void write_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // Where char is signed, bytes of UTF-8 text above 0x7F are negative; without the cast they
        // would pass the test for control characters and index hex out of range.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// Takes the shortest scientific form apart and sets the point anew. 12.25 arrives as 1.225e+01:
// digits 1225, point 2, so 12 and 25 around the point. 0.05 is 5e-02: point -1 puts one zero
// before the 5. 300 is 3e+02: point 3 adds two zeros, then ".0".
std::string float_text(double d) {
    if (!std::isfinite(d)) return std::isnan(d) ? "NaN" : (d > 0 ? "inf" : "-inf");
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    // The decimal point goes after digit number exponent + 1.
    long point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (point <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

void write_to(std::string& out, const Value& v) {
    struct Visit {
        std::string& out;
        void operator()(std::nullptr_t) const { out += "null"; }
        void operator()(bool b) const { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) const { out += std::to_string(i); }
        void operator()(std::uint64_t u) const { out += std::to_string(u); }
        // JSON has no NaN or infinity, so these become null and float_text's words for them stay
        // out of the output.
        void operator()(double d) const { out += std::isfinite(d) ? float_text(d) : "null"; }
        void operator()(const std::string& s) const { write_string(out, s); }
        void operator()(const Array& a) const {
            out += '[';
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                write_to(out, a[i]);
            }
            out += ']';
        }
        void operator()(const Object& o) const {
            out += '{';
            for (std::size_t i = 0; i < o.size(); ++i) {
                if (i) out += ',';
                write_string(out, o[i].first);
                out += ':';
                write_to(out, o[i].second);
            }
            out += '}';
        }
    };
    std::visit(Visit{out}, v.data);
}

std::string write(const Value& v) {
    std::string out;
    write_to(out, v);
    return out;
}

}  // namespace kalvo::json
