// The label from the real registry tool. Under Wine the tool answers what
// Wine's default prefix claims to be (Windows 7, build 7601, no feature
// update version), and the label follows the rules for such an answer.
#include <gtest/gtest.h>

#include "lib/commands/os_label.hpp"

namespace kalvo {
namespace {

TEST(WindowsOsLabel, ReadsTheBuildAndVersionThroughReg) {
    const auto build = read_registry_value("CurrentBuildNumber");
    ASSERT_TRUE(build.has_value());
    EXPECT_EQ(build->find_first_not_of("0123456789"), std::string::npos) << *build;
    EXPECT_TRUE(read_registry_value("ProductName").has_value());
    EXPECT_FALSE(read_registry_value("KalvoNoSuchValue").has_value());

    auto version = read_registry_value("DisplayVersion");
    if (!version) version = read_registry_value("ReleaseId");
    const std::string label = os_label();
    EXPECT_EQ(label, os_label_from(build, version));
    if (*build == "7601" && !version) {
        EXPECT_EQ(label, "Windows (7601)");
    }
}

}  // namespace
}  // namespace kalvo
