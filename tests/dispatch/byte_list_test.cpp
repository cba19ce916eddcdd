#include <gtest/gtest.h>

#include <random>

#include "lib/dispatch/byte_list.hpp"
#include "lib/dispatch/member_spans.hpp"
#include "lib/json/reader.hpp"
#include "lib/json/typed.hpp"

namespace kalvo::dispatch {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the general reader makes of the same text: the bytes, or nothing.
std::optional<Bytes> general(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::nullopt;
    auto bytes = json::to_bytes(*value);
    if (!bytes) return std::nullopt;
    return *bytes;
}

TEST(PlainByteList, DecodesPlainListsAndLeavesTheRestToTheReader) {
    const struct {
        std::string text;
        std::optional<Bytes> bytes;  // no value: left to the general reader
    } cases[] = {
        {"[]", Bytes{}},
        {"[ \n]", Bytes{}},
        {"[0,9,10,99,100,255]", Bytes{0, 9, 10, 99, 100, 255}},
        {"[ 1 , 2\r\n,\t3 ]", Bytes{1, 2, 3}},
        {"[256]", std::nullopt},
        {"[1000]", std::nullopt},
        {"[01]", std::nullopt},
        {"[-0]", std::nullopt},
        {"[1.0]", std::nullopt},
        {"[1e2]", std::nullopt},
        {"[1,]", std::nullopt},
        {"[,1]", std::nullopt},
        {"[1 2]", std::nullopt},
        {"[1", std::nullopt},
        {"[1] ", std::nullopt},
        {"[\"1\"]", std::nullopt},
        {"[[1]]", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_plain_byte_list(c.text), c.bytes) << c.text;
        // Whatever the fast path accepts, the general reader reads the same.
        if (c.bytes) {
            EXPECT_EQ(general(c.text), c.bytes) << c.text;
        }
    }
}

TEST(PlainByteList, AgreesWithTheGeneralReaderOnRandomLists) {
    std::mt19937 random(20240611);
    const char* blanks[] = {"", "", "", " ", "\n", "\t ", "\r\n"};
    for (int round = 0; round < 300; ++round) {
        std::string text = "[";
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            if (i > 0) text += ",";
            text += blanks[random() % 7];
            // Mostly bytes, now and then something only the general reader takes or refuses.
            const auto pick = random() % 50;
            text += pick == 0 ? "256" : pick == 1 ? "2.0" : pick == 2 ? "-3" : std::to_string(random() % 256);
            text += blanks[random() % 7];
        }
        text += "]";
        const auto fast = decode_plain_byte_list(text);
        if (fast) {
            EXPECT_EQ(fast, general(text)) << text;
        } else {
            EXPECT_TRUE(text.find("256") != std::string::npos || text.find('.') != std::string::npos ||
                        text.find('-') != std::string::npos)
                << text;
        }
    }
}

TEST(MemberSpans, FindsTopLevelMembersOnly) {
    const std::string text = R"( {"a\"b": "x,}", "bytes" : [1, [2], {"c": "]"}], "n": -1.5e3 } )";
    const auto members = top_level_members(text);
    ASSERT_TRUE(members.has_value());
    ASSERT_EQ(members->size(), 3u);
    const auto value = [&](std::size_t i) {
        const auto& m = (*members)[i];
        return text.substr(m.value_begin, m.value_end - m.value_begin);
    };
    EXPECT_EQ((*members)[0].raw_key, "a\\\"b");
    EXPECT_EQ(value(0), "\"x,}\"");
    EXPECT_EQ(value(1), R"([1, [2], {"c": "]"}])");
    EXPECT_EQ(value(2), "-1.5e3");
    EXPECT_EQ(cut_out(text, (*members)[1].value_begin, (*members)[1].value_end, "[]"),
              R"( {"a\"b": "x,}", "bytes" : [], "n": -1.5e3 } )");

    // Long runs of plain bytes are skipped in steps; brackets in strings still count as text.
    const std::string long_text = R"({"bytes":[1234567890123, "abcdefgh]]]]}}}}", [12345678901234567890], 99999999999],"z":1})";
    const auto long_members = top_level_members(long_text);
    ASSERT_TRUE(long_members.has_value());
    ASSERT_EQ(long_members->size(), 2u);
    EXPECT_EQ((*long_members)[1].raw_key, "z");

    for (const std::string bad : {"[1]", "{\"a\" 1}", "{\"a\":}", "{\"a\":[1}", "{\"a\":1", "{1:2}"}) {
        EXPECT_FALSE(top_level_members(bad).has_value()) << bad;
    }
    EXPECT_TRUE(top_level_members("{}")->empty());
}

}  // namespace
}  // namespace kalvo::dispatch
