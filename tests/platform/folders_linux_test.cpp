/*
 * Checks how the application folder is picked from the environment: an absolute XDG_DATA_HOME
 * wins, else .local/share under an absolute HOME, else the temporary folder itself.
 */
#include <gtest/gtest.h>

#include "lib/platform/folders.hpp"
#include "../commands/support/scratch.hpp"

namespace kalvo {
namespace {

TEST(ApplicationFolder, FollowsTheXdgRulesAndFallsBackToTheTemporaryFolder) {
    const std::optional<std::string> unset;
    const auto temporary = testing::make_scratch_folder();
    const struct {
        std::optional<std::string> xdg, home;
        std::string folder;
    } cases[] = {
        {"/data/x", "/home/a", "/data/x/om.velmora.morvane"},
        {"relative/data", "/home/a", "/home/a/.local/share/om.velmora.morvane"},
        {"", "/home/a", "/home/a/.local/share/om.velmora.morvane"},
        {unset, "/home/a", "/home/a/.local/share/om.velmora.morvane"},
        {unset, "not/absolute", temporary.string()},
    };
    for (const auto& c : cases) {
        testing::ScopedEnv env;
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        // Set for every row, so that the last one, with no XDG value and a relative HOME, has a
        // known folder to fall back to.
        env.set("TMPDIR", temporary.string());
        EXPECT_EQ(platform::application_folder(), c.folder) << c.xdg.value_or("(unset)") << " " << *c.home;
    }
    std::filesystem::remove_all(temporary);
}

}  // namespace
}  // namespace kalvo
