#include <gtest/gtest.h>

#include "context/permissions.hpp"
#include "permissions_fixture.hpp"
#include "host/url_scope.hpp"

using namespace kalvo::context;
using namespace kalvo::host;

TEST(UrlScope, HttpScopeAdmitsExactSchemeHostAndPort) {
    const auto& scope = perms().capability.command_scopes.at(1);
    const std::pair<const char*, bool> cases[] = {
        {"https://api.kalvo.om/api/v1/health", true},
        {"http://localhost:4000/api/v1/health", true},
        {"http://127.0.0.1:4000/api/v1/shop/me?x=1&y=2", true},
        {"https://kalvo.om/", true},
        {"https://www.kalvo.om/download", true},
        {"https://nominatim.openstreetmap.org/search?q=muscat&format=json", true},
        {"https://API.Kalvo.OM/api/v1/health", true},
        {"https://api.kalvo.om:443/api/v1/health", true},
        {"https://api.kalvo.om", true},
        {"http://api.kalvo.om/api/v1/health", false},       // plain http to the back end
        {"http://localhost:4001/api/v1/health", false},      // another local port
        {"https://localhost:4000/api/v1/health", false},     // scheme must match too
        {"http://localhost/api/v1/health", false},
        {"https://api.kalvo.om:8443/x", false},
        {"https://storage.example.com/doc.pdf", false},      // a document host not in the list
        {"https://api.kalvo.om.evil.example/x", false},
        {"https://api.kalvo.om@evil.example/x", false},      // user info is not the host
        {"https://evil.example/https://api.kalvo.om/", false},
        {"https://api.kalvo.om/a b", false},
        {"ftp://api.kalvo.om/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(http_url_allowed(scope, url), allowed) << url;
    EXPECT_EQ(http_scope_refusal("http://x/"), "url not allowed on the configured scope: http://x/");
}

TEST(UrlScope, DenyEntriesWinAndExactEntriesMatchOnlyThemselves) {
    ResolvedScope scope{{{{"url", "https://a.example/**"}}, {{"url", "https://b.example/only"}}},
                        {{{"url", "https://a.example/private/**"}}}};
    EXPECT_TRUE(http_url_allowed(scope, "https://a.example/public/x"));
    EXPECT_FALSE(http_url_allowed(scope, "https://a.example/private/x"));
    EXPECT_TRUE(http_url_allowed(scope, "https://b.example/only"));
    EXPECT_FALSE(http_url_allowed(scope, "https://b.example/only/more"));
}

TEST(UrlScope, OpenerAdmitsMailTelephoneAndWebAddresses) {
    const auto& scope = perms().capability.global_scopes.at("opener");
    const std::pair<const char*, bool> cases[] = {
        {"mailto:shop@example.com", true},
        {"tel:+96890000000", true},
        {"http://example.com/", true},
        {"https://www.google.com/maps/search/?api=1&query=23.58,58.38", true},
        {"HTTPS://example.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"kalvo://localhost/index.html", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--flag", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(opener_url_allowed(scope, url), allowed) << url;
    EXPECT_EQ(opener_refusal("file:///x"), "Not allowed to open url file:///x");
}

TEST(UrlScope, GlobStarMatchesAnySequence) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"main", "main", true}, {"main", "mainx", false}, {"*", "", true},   {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false}, {"tel:*", "tel:", true}, {"*://*", "x://", true}, {"ab*", "a", false},
    };
    for (const auto& [pattern, text, want] : cases) EXPECT_EQ(glob_match(pattern, text), want) << pattern << " " << text;
}
