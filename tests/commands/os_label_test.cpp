/*
 * Checks how the Windows label is put together from a build and a version, and how such values are
 * picked out of the text of a registry query. Both tests are tables of strings, so they need no
 * registry.
 */
#include <gtest/gtest.h>

#include "lib/commands/os_label.hpp"

namespace kalvo {
namespace {

using std::nullopt;
using Text = std::optional<std::string>;

// Builds from 22000 count as Windows 11 and from 10240 to 21999 as Windows 10; lower or unreadable
// ones get no number. The build is shown as it came: "+22000" is read as 22000 but keeps its sign.
// An empty version counts as absent.
TEST(OsLabel, FormsAndProductNames) {
    const struct {
        Text build, version;
        std::string label;
    } cases[] = {
        {"22631", "23H2", "Windows 11 23H2 (22631)"},
        {"19045", "2009", "Windows 10 2009 (19045)"},
        {"9600", nullopt, "Windows (9600)"},
        {nullopt, "22H2", "Windows 22H2"},
        {nullopt, nullopt, "Windows"},
        {"21999", nullopt, "Windows 10 (21999)"},
        {"22000", nullopt, "Windows 11 (22000)"},
        {"10239", nullopt, "Windows (10239)"},
        {"10240", nullopt, "Windows 10 (10240)"},
        {"+22000", nullopt, "Windows 11 (+22000)"},
        {"abc", "23H2", "Windows 23H2 (abc)"},
        {"-22000", nullopt, "Windows (-22000)"},
        {"22000.1", nullopt, "Windows (22000.1)"},
        {"4294967295", nullopt, "Windows 11 (4294967295)"},
        {"4294967296", nullopt, "Windows (4294967296)"},   // beyond 32 bits counts as 0
        {"+", nullopt, "Windows (+)"},
        {"22631", "", "Windows 11 (22631)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os_label_from(c.build, c.version), c.label) << c.build.value_or("-") << " " << c.version.value_or("-");
    }
}

// The name may match inside a longer word, which is why the "XDisplayVersionY" line wins with
// "first". Broken bytes in the value become U+FFFD.
TEST(OsLabel, ReadsTheLastPieceOfTheFirstMatchingLine) {
    const std::string typical =
        "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\r\n"
        "    CurrentBuildNumber    REG_SZ    22631\r\n\r\n";
    const struct {
        std::string output, name;
        Text value;
    } cases[] = {
        {typical, "CurrentBuildNumber", "22631"},
        {typical, "DisplayVersion", nullopt},
        {"  XDisplayVersionY REG_SZ first\n  DisplayVersion REG_SZ second\n", "DisplayVersion", "first"},
        {"DisplayVersion\tREG_SZ\t23H2", "DisplayVersion", "23H2"},       // no final line end
        {"DisplayVersion REG_SZ 23H2 \xC2\xA0\n", "DisplayVersion", "23H2"},  // Unicode blank at the end
        {"displayversion REG_SZ 23H2\n", "DisplayVersion", nullopt},     // case counts
        {"DisplayVersion REG_SZ 23\xFFH2\r\n", "DisplayVersion", "23\xEF\xBF\xBDH2"},
        {"", "ReleaseId", nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(registry_value_from_output(c.output, c.name), c.value) << c.output;
}

}  // namespace
}  // namespace kalvo
