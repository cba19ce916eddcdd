#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "context/permissions.hpp"
#include "host/permission_check.hpp"
#include "permissions_fixture.hpp"

using namespace kalvo::context;
using namespace kalvo::host;

TEST(Permissions, ManifestsNameEveryCommandTwiceAndTheOpenerUrls) {
    const auto& manifests = perms().manifests;
    ASSERT_EQ(manifests.size(), 15u);
    std::size_t commands = 0, permissions = 0;
    for (const auto& m : manifests) {
        EXPECT_TRUE(std::is_sorted(m.commands.begin(), m.commands.end())) << m.group;
        EXPECT_EQ(m.default_set.identifier, "default");
        commands += m.commands.size();
        permissions += m.permissions.size();
        for (const auto& c : m.commands) {
            std::string kebab = c;
            std::replace(kebab.begin(), kebab.end(), '_', '-');
            ASSERT_TRUE(m.permissions.count("allow-" + kebab)) << m.group << " " << c;
            EXPECT_EQ(m.permissions.at("deny-" + kebab).commands_denied, std::vector<std::string>{c});
        }
        for (const auto& id : m.default_set.permissions) {
            if (id.find(':') == std::string::npos) {
                EXPECT_TRUE(m.permissions.count(id)) << m.group << " " << id;
            }
        }
    }
    EXPECT_EQ(commands, 193u);
    EXPECT_EQ(permissions, 387u);
}

TEST(Permissions, CapabilityIsTheUnionOfTheDefaultSets) {
    const auto& cap = perms().capability;
    EXPECT_EQ(cap.allowed.size(), 121u);
    EXPECT_TRUE(cap.denied.empty());

    std::map<std::string, std::size_t> per_group;
    for (const auto& [key, entries] : cap.allowed) {
        auto group = key.substr(7, key.find('|') - 7);
        ++per_group[group];
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].window_patterns, std::vector<std::string>{"main"});
        EXPECT_TRUE(entries[0].webview_patterns.empty());
        EXPECT_TRUE(entries[0].local);
        EXPECT_EQ(entries[0].scope.has_value(), group == "http") << key;
    }
    const std::map<std::string, std::size_t> expected = {
        {"app", 8},       {"event", 4},   {"http", 5},          {"image", 5},    {"menu", 22},
        {"notification", 16}, {"opener", 2}, {"path", 8},        {"process", 2},  {"resources", 1},
        {"tray", 12},     {"updater", 4}, {"webview", 4},       {"window", 28},
    };
    EXPECT_EQ(per_group, expected);

    const std::map<std::string, int> scopes = {{"plugin:http|fetch", 1}, {"plugin:http|fetch_cancel", 2},
                                               {"plugin:http|fetch_send", 3}, {"plugin:http|fetch_read_body", 4},
                                               {"plugin:http|fetch_cancel_body", 5}};
    for (const auto& [key, number] : scopes) EXPECT_EQ(cap.allowed.at(key)[0].scope, number);
    ASSERT_EQ(cap.command_scopes.size(), 5u);
    for (const auto& [number, scope] : cap.command_scopes) {
        ASSERT_EQ(scope.allow.size(), 6u);
        EXPECT_EQ(scope.allow[3], (nlohmann::json{{"url", "http://localhost:4000/**"}}));
        EXPECT_EQ(scope.allow[4], (nlohmann::json{{"url", "http://127.0.0.1:4000/**"}}));
        EXPECT_TRUE(scope.deny.empty());
    }
    ASSERT_EQ(cap.global_scopes.size(), 1u);
    const auto& opener = cap.global_scopes.at("opener");
    EXPECT_EQ(opener.allow, (std::vector<nlohmann::json>{{{"url", "mailto:*"}}, {{"url", "tel:*"}},
                                                         {{"url", "http://*"}}, {{"url", "https://*"}}}));
}

TEST(Permissions, EveryCallIsCheckedByNameWindowAndPage) {
    struct Case {
        const char* name;
        const char* window;
        bool app_page;
        Verdict verdict;
    };
    const Case cases[] = {
        {"plugin:window|title", "main", true, Verdict::Allowed},
        {"plugin:window|is_maximized", "main", true, Verdict::Allowed},
        {"plugin:app|version", "main", true, Verdict::Allowed},
        {"plugin:resources|close", "main", true, Verdict::Allowed},
        {"plugin:token-store|get", "main", true, Verdict::Allowed},
        {"plugin:window|close", "main", true, Verdict::NotAllowed},
        {"plugin:window|set_title", "main", true, Verdict::NotAllowed},
        {"plugin:webview|print", "main", true, Verdict::NotAllowed},
        {"plugin:opener|open_path", "main", true, Verdict::NotAllowed},
        {"plugin:http|fetch", "other", true, Verdict::NotAllowed},
        {"plugin:http|fetch", "main", false, Verdict::NotAllowed},
        {"plugin:token-store|get", "main", false, Verdict::NotAllowed},
        {"plugin:core:window|title", "main", true, Verdict::NotFound},
        {"plugin:window|Title", "main", true, Verdict::NotFound},
        {"plugin:shell|execute", "main", true, Verdict::NotFound},
        {"plugin:http", "main", true, Verdict::NotFound},
        {"http|fetch", "main", true, Verdict::NotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(check_call(perms(), c.name, c.window, c.app_page).verdict, c.verdict) << c.name;

    auto fetch = check_call(perms(), "plugin:http|fetch_read_body", "main", true);
    ASSERT_NE(fetch.scope, nullptr);
    EXPECT_EQ(fetch.scope, &perms().capability.command_scopes.at(4));
    EXPECT_EQ(fetch.global_scope, nullptr);
    auto open = check_call(perms(), "plugin:opener|open_url", "main", true);
    EXPECT_EQ(open.scope, nullptr);
    EXPECT_EQ(open.global_scope, &perms().capability.global_scopes.at("opener"));

    EXPECT_EQ(refusal_text(Verdict::NotFound, "plugin:x|y"), "Command plugin:x|y not found");
    EXPECT_EQ(refusal_text(Verdict::NotAllowed, "plugin:window|close"), "Command plugin:window|close not allowed by ACL");
}
