// The development build's back-end stand-in, named by the environment at
// start: what address is taken, and where it lands (HTTP scope, updater,
// page); a production build keeps its fixed addresses whatever is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "context/app_context.hpp"
#include "context/stand_in.hpp"
#include "host/url_scope.hpp"
#include "host/bridge_scripts.hpp"

using namespace kalvo::context;
using namespace kalvo::host;

namespace {

struct ScopedVariable {
    explicit ScopedVariable(const char* value) { ::setenv(kStandInVariable, value, 1); }
    ~ScopedVariable() { ::unsetenv(kStandInVariable); }
};

std::string updater_endpoint(const ApplicationContext& c) {
    return c.service_settings.at("updater").at("endpoints").at(0).get<std::string>();
}

}  // namespace

TEST(StandIn, OnlyALoopbackHttpOriginWithAPortIsTaken) {
    const std::pair<const char*, int> cases[] = {
        {"http://127.0.0.1:43117", 43117},
        {"http://127.0.0.1:43117/", 43117},
        {"http://localhost:1", 1},
        {"http://127.0.0.1:65535", 65535},
        {"http://127.0.0.1:65536", 0},
        {"http://127.0.0.1:0", 0},
        {"http://127.0.0.1:04000", 0},
        {"http://127.0.0.1", 0},
        {"http://127.0.0.1:", 0},
        {"http://127.0.0.1:4000/api", 0},
        {"http://127.0.0.1:4000//", 0},
        {"https://127.0.0.1:4000", 0},
        {"http://127.0.0.2:4000", 0},
        {"http://127.0.0.1.evil.example:4000", 0},
        {"http://127.0.0.1:4000@evil.example", 0},
        {"http://evil.example:4000", 0},
        {"http://127.0.0.1:40 00", 0},
        {"", 0},
    };
    for (const auto& [text, port] : cases) {
        auto parsed = parse_stand_in(text);
        EXPECT_EQ(parsed ? parsed->port : 0, port) << text;
        if (parsed) {
            EXPECT_EQ(parsed->origin, std::string(text).substr(0, parsed->origin.size())) << text;
            EXPECT_NE(parsed->origin.back(), '/') << text;
        }
    }
}

TEST(StandIn, OnlyTheDefaultStandInsAddressesMove) {
    const StandIn moved{"http://127.0.0.1:43117", 43117};
    EXPECT_EQ(on_stand_in("http://127.0.0.1:4000/downloads/latest.json", moved), "http://127.0.0.1:43117/downloads/latest.json");
    EXPECT_EQ(on_stand_in("http://localhost:4000/downloads/latest.json", moved), "http://127.0.0.1:43117/downloads/latest.json");
    EXPECT_EQ(on_stand_in("https://kalvo.om/downloads/latest.json", moved), "https://kalvo.om/downloads/latest.json");
    EXPECT_EQ(on_stand_in("http://127.0.0.1:40001/x", moved), "http://127.0.0.1:40001/x");
    EXPECT_EQ(on_stand_in("https://127.0.0.1:4000/x", moved), "https://127.0.0.1:4000/x");
}

TEST(StandIn, TheHttpScopeAdmitsTheStandInsPortInPlaceOfTheDefault) {
    const auto moved = build_permissions(43117).capability.command_scopes.at(1);
    const auto fixed = build_permissions().capability.command_scopes.at(1);
    const std::tuple<const char*, bool, bool> cases[] = {
        // url, admitted with the stand-in on 43117, admitted by the fixed scope
        {"http://127.0.0.1:43117/api/v1/health", true, false},
        {"http://localhost:43117/api/v1/health", true, false},
        {"http://127.0.0.1:4000/api/v1/health", false, true},
        {"https://127.0.0.1:43117/api/v1/health", false, false},
        {"https://api.kalvo.om/api/v1/health", true, true},
    };
    for (const auto& [url, on_moved, on_fixed] : cases) {
        EXPECT_EQ(http_url_allowed(moved, url), on_moved) << url;
        EXPECT_EQ(http_url_allowed(fixed, url), on_fixed) << url;
    }
}

TEST(StandIn, TheBuildsContextTakesTheEnvironmentsStandInOnlyInADevelopmentBuild) {
    const ApplicationContext unset = build_context(EmbeddedAssetTable{});
    ScopedVariable variable("http://127.0.0.1:43117");
    const ApplicationContext set = build_context(EmbeddedAssetTable{});
    const auto& scope = set.permissions.capability.command_scopes.at(1);
#ifdef KALVO_DEV_BACKEND
    ASSERT_TRUE(unset.stand_in.has_value());
    EXPECT_EQ(unset.stand_in->origin, "http://127.0.0.1:4000");
    EXPECT_EQ(updater_endpoint(unset).rfind("http://127.0.0.1:4000/", 0), 0u) << updater_endpoint(unset);
    ASSERT_TRUE(set.stand_in.has_value());
    EXPECT_EQ(set.stand_in->origin, "http://127.0.0.1:43117");
    EXPECT_EQ(updater_endpoint(set).rfind("http://127.0.0.1:43117/", 0), 0u) << updater_endpoint(set);
    EXPECT_TRUE(http_url_allowed(scope, "http://127.0.0.1:43117/api/v1/health"));
    EXPECT_FALSE(http_url_allowed(scope, "http://127.0.0.1:4000/api/v1/health"));
    ::setenv(kStandInVariable, "http://192.168.1.5:4000", 1);
    EXPECT_THROW(build_context(EmbeddedAssetTable{}), std::invalid_argument);
#else
    EXPECT_FALSE(unset.stand_in.has_value());
    EXPECT_FALSE(set.stand_in.has_value());
    EXPECT_EQ(updater_endpoint(set), updater_endpoint(unset));
    EXPECT_EQ(updater_endpoint(set).rfind("https://", 0), 0u) << updater_endpoint(set);
    EXPECT_FALSE(http_url_allowed(scope, "http://127.0.0.1:43117/api/v1/health"));
    EXPECT_TRUE(http_url_allowed(scope, "http://127.0.0.1:4000/api/v1/health"));
    ::setenv(kStandInVariable, "http://192.168.1.5:4000", 1);
    EXPECT_NO_THROW(build_context(EmbeddedAssetTable{}));
#endif
}

TEST(PageScripts, TheMarkGuardFlagIsSetOnlyInTheAppsTopFrame) {
    const std::string script = kalvo::host::mark_guard_script("kalvo://localhost");
    EXPECT_NE(script.find("if (window.top !== window || location.protocol + '//' + location.host !== \"kalvo://localhost\") return;"),
              std::string::npos) << script;
    EXPECT_NE(script.find("'__KALVO_MARK_GUARD__', { value: true, writable: false, configurable: false"), std::string::npos) << script;
}

TEST(StandIn, ThePageLearnsTheStandInOnlyInTheAppsTopFrame) {
    const std::string script = kalvo::host::stand_in_script("kalvo://localhost", "http://127.0.0.1:43117");
    EXPECT_NE(script.find("if (window.top !== window || location.protocol + '//' + location.host !== \"kalvo://localhost\") return;"),
              std::string::npos) << script;
    EXPECT_NE(script.find("'__KALVO_DEV_BACKEND__', { value: \"http://127.0.0.1:43117\", writable: false, configurable: false"),
              std::string::npos) << script;
}
