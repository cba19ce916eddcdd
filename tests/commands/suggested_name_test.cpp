// Names the page proposes for an export, against a hostile page.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lib/commands/suggested_name.hpp"

using namespace kalvo;

TEST(HostileNames, TheSuggestedNameIsOnlyAName) {
    const std::vector<std::string> csv = {"csv"};
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::string>> cases = {
        {"orders.csv", csv, "orders.csv"},
        {"ORDERS.CSV", csv, "ORDERS.CSV"},
        {"../../.bashrc", csv, ".bashrc.csv"},
        {"/etc/cron.d/x.csv", csv, "x.csv"},
        {"~/evil.csv", csv, "evil.csv"},
        {"a\\b\\..\\c.csv", csv, "c.csv"},
        {"..", csv, "export.csv"},
        {"", csv, "export.csv"},
        {"invoice\u202Evsc.exe", csv, "invoicevsc.exe.csv"},
        {"a\u2066b\u200F\u061Cc.csv", csv, "abc.csv"},
        {"line\nbreak\r\t.csv", csv, "linebreak.csv"},
        {"del\x7f\xc2\x85.csv", csv, "del.csv"},
        {"\xff\xfestray.csv", csv, "stray.csv"},
        {"تقرير.csv", csv, "تقرير.csv"},
        {"report", {}, "report"},
        {"report", {"../x"}, "report"},
    };
    for (const auto& [requested, extensions, expected] : cases) {
        EXPECT_EQ(suggested_file_name(requested, extensions), expected) << requested;
    }
}
