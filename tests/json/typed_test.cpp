/*
 * Checks the conversion of parsed JSON into C++ values, the lookup of object fields, and the
 * writer. Text passes through value_of into describe, a converter or find_field, while the writer
 * test builds its value directly and needs no parsing. Conversion errors embed the same wording
 * that describe gives, so a change there breaks both tables.
 */
#include "lib/json/typed.hpp"

#include <gtest/gtest.h>

#include "lib/json/reader.hpp"
#include "lib/json/writer.hpp"

namespace json = kalvo::json;

namespace {

// A parse failure is recorded and yields a default Value, so the remaining rows still run.
// ASSERT_TRUE would not compile here, because it needs a function returning void.
json::Value value_of(const std::string& text) {
    auto r = json::parse(text);
    EXPECT_TRUE(r) << text << ": " << r.error;
    return r ? *r : json::Value();
}

// Numbers are rendered from their value, not echoed: 2.5e-3 becomes 0.0025, and 1e21 is written
// out in full. Floats keep a .0 so they cannot be mistaken for integers.
TEST(JsonTyped, DescribesWhatWasFound) {
    const std::pair<const char*, const char*> cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"-5", "integer `-5`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"3.0", "floating point `3.0`"},
        {"2.5e-3", "floating point `0.0025`"},
        {"1e21", "floating point `1000000000000000000000.0`"},
        {R"("a\"b\n")", R"(string "a\"b\n")"},
        {"[]", "sequence"},
        {"{}", "map"},
    };
    for (auto [text, described] : cases) EXPECT_EQ(json::describe(value_of(text)), described) << text;
}

TEST(JsonTyped, ConvertsFieldsOrGivesTheReason) {
    struct Case {
        const char* text;
        // Every converter is reduced to text, result or error alike, so that differing result
        // types fit one table.
        std::string (*convert)(const json::Value&);
        std::string expected;
    };
    // The unary plus turns the lambda into a plain function pointer, which works only while it
    // captures nothing.
    auto flag = +[](const json::Value& v) { auto r = json::to_flag(v); return r ? std::string(*r ? "true" : "false") : r.error; };
    auto i32 = +[](const json::Value& v) { auto r = json::to_i32(v); return r ? std::to_string(*r) : r.error; };
    auto text = +[](const json::Value& v) { auto r = json::to_text(v); return r ? *r : r.error; };
    auto opt_i32 = +[](const json::Value& v) {
        auto r = json::to_optional_i32(&v);
        // There are two layers: r is false on a conversion error, and the optional inside is empty
        // for null. The first star unwraps the result, the second the optional.
        return !r ? r.error : r->has_value() ? std::to_string(**r) : "none";
    };
    auto opt_text = +[](const json::Value& v) {
        auto r = json::to_optional_text(&v);
        return !r ? r.error : r->has_value() ? **r : "none";
    };
    auto bytes = +[](const json::Value& v) {
        auto r = json::to_bytes(v);
        return r ? std::string(r->begin(), r->end()) : r.error;
    };
    auto texts = +[](const json::Value& v) {
        auto r = json::to_text_list(v);
        std::string joined;
        if (!r) return r.error;
        for (auto& t : *r) joined += t + ";";
        return joined;
    };
    // A wrong kind gives "invalid type", while the right kind out of range gives "invalid value":
    // 2147483648 is one past the i32 maximum, but 3.0 is refused as a float even though it is
    // whole. In lists the message describes the offending element, not the list.
    const Case cases[] = {
        {"true", flag, "true"},
        {R"("a")", flag, R"(invalid type: string "a", expected a boolean)"},
        {"null", flag, "invalid type: null, expected a boolean"},
        {"2147483647", i32, "2147483647"},
        {"-2147483648", i32, "-2147483648"},
        {"2147483648", i32, "invalid value: integer `2147483648`, expected i32"},
        {"-2147483649", i32, "invalid value: integer `-2147483649`, expected i32"},
        {"3.0", i32, "invalid type: floating point `3.0`, expected i32"},
        {R"("")", text, ""},
        {"null", text, "invalid type: null, expected a string"},
        {"{}", text, "invalid type: map, expected a string"},
        {"null", opt_i32, "none"},
        {"0", opt_i32, "0"},
        {R"("1")", opt_i32, R"(invalid type: string "1", expected i32)"},
        {"null", opt_text, "none"},
        {"[]", opt_text, "invalid type: sequence, expected a string"},
        {"[104,105]", bytes, "hi"},
        {"[]", bytes, ""},
        {"[256]", bytes, "invalid value: integer `256`, expected u8"},
        {"[-1]", bytes, "invalid value: integer `-1`, expected u8"},
        {"[1.5]", bytes, "invalid type: floating point `1.5`, expected u8"},
        {R"("x")", bytes, R"(invalid type: string "x", expected a sequence)"},
        {R"(["a","b"])", texts, "a;b;"},
        {"[1]", texts, "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.convert(value_of(c.text)), c.expected) << c.text;
}

TEST(JsonTyped, FindsFieldsByExactKey) {
    json::Value v = value_of(R"({"a":1,"A":2,"b":3,"b":4})");
    EXPECT_EQ(*json::find_field(v, "a").value, json::Value(std::uint64_t{1}));
    EXPECT_FALSE(json::find_field(v, "a").repeated);
    EXPECT_EQ(json::find_field(v, "c").value, nullptr);
    // With b given as 3 and then 4, the later value wins and the flag reports the duplicate.
    auto b = json::find_field(v, "b");
    EXPECT_TRUE(b.repeated);
    EXPECT_EQ(*b.value, json::Value(std::uint64_t{4}));
    EXPECT_EQ(json::find_field(value_of("[1]"), "a").value, nullptr);  // not an object: all absent
}

TEST(JsonWriter, WritesCompactlyEscapingOnlyWhatMustBe) {
    json::Value v = json::Value::object({
        {"cmd", "print.document"},
        {"copies", -2},
        {"filePath", "C:\\مستندات\\\"a\"\x01\n\x7F/é"},
        {"list", json::Array{true, nullptr, 3.0, json::Object{}}},
    });
    // Quotes, backslashes and control characters below 0x20 are escaped; 0x7F, the slash and
    // non-ASCII text pass through unchanged. In both literals the slash also ends the \x7F escape,
    // which would otherwise absorb any hex digits after it.
    EXPECT_EQ(json::write(v),
              "{\"cmd\":\"print.document\",\"copies\":-2,"
              "\"filePath\":\"C:\\\\مستندات\\\\\\\"a\\\"\\u0001\\n\x7F/é\","
              "\"list\":[true,null,3.0,{}]}");
}

}  // namespace
