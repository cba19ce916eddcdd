/*
 * Pins down the JSON parser from both sides: the exact fault message and position for bad text,
 * and the kinds, order and duplicates kept from good text. The result of parse tests true on
 * success and otherwise carries its message in error. Messages are compared whole, so a change in
 * wording or column counting fails here.
 */
#include "lib/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

using kalvo::json::parse;
using kalvo::json::Value;

namespace {

struct FaultCase {
    std::string text;
    std::string fault;
};

TEST(JsonReader, LocatesEverySyntaxFault) {
    const FaultCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {R"({"ok":true} done)", "trailing characters at line 1 column 13"},
        {R"({"ok":true} "x")", "trailing characters at line 1 column 13"},
        {R"({"ok":true)", "EOF while parsing an object at line 1 column 10"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {"[INFO] started", "expected value at line 1 column 2"},
        {R"({"a":})", "expected value at line 1 column 6"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {R"({"a":1, x})", "key must be a string at line 1 column 9"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"[nul]", "expected ident at line 1 column 5"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {R"("a\x")", "invalid escape at line 1 column 4"},
        {R"("\u12G4")", "invalid escape at line 1 column 7"},
        {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"01", "invalid number at line 1 column 2"},
        {"[-01]", "invalid number at line 1 column 4"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"{\n  \"a\": [1,\n  2,]}", "trailing comma at line 3 column 5"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_EQ(r.error, c.fault) << c.text;
    }
}

TEST(JsonReader, ReadsValuesKeepingKindsOrderAndRepeatedKeys) {
    auto r = parse(R"( {"b":[1,-2,3.0,1e2,18446744073709551615],"a":null,"b":"\u0645\ud83d\ude00","t":true} )");
    ASSERT_TRUE(r) << r.error;
    const auto& m = r->members();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].first, "b");
    EXPECT_EQ(m[2].first, "b");  // a repeated key is kept, in place
    const auto& list = m[0].second.array();
    EXPECT_TRUE(list[0].is_integer());
    EXPECT_TRUE(list[1].is_integer());
    // The spelling decides the kind, not the value: 3.0 and 1e2 are whole numbers yet stay floats.
    EXPECT_TRUE(list[2].is_float());
    EXPECT_TRUE(list[3].is_float());
    // This is 2^64 - 1; a detour through double would round it up to 2^64.
    EXPECT_EQ(list[4], Value(std::uint64_t{18446744073709551615u}));
    EXPECT_TRUE(m[1].second.is_null());
    // The surrogates d83d and de00 join into one code point, 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600, which takes the last four bytes.
    EXPECT_EQ(m[2].second.string(), "\xD9\x85\xF0\x9F\x98\x80");
    EXPECT_EQ(m[3].second, Value(true));
}

// Together with the 128-bracket row of the fault table this fixes the limit exactly: 127 open
// levels pass, the 128th fails.
TEST(JsonReader, AcceptsNestingUpToTheLimit) {
    std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse(deep));
}

}  // namespace
