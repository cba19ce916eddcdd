// The host's rules against hostile frames and pages, as tables.
#include <gtest/gtest.h>

#include "host/call_router.hpp"
#include "host/call_text.hpp"
#include "routed_reply.hpp"
#include "host/navigation_rules.hpp"
#include "host/page_uploads.hpp"
#include "host/request_origin.hpp"

using namespace kalvo;
using namespace kalvo::host;

namespace {
// Scheme and host without a trailing slash, the form in which the rules below take the app's
// origin.
const std::string kOrigin = "kalvo://localhost";
}

TEST(HostileRules, FramesLoadWebAndInPageAddressesOnlyAndNewWindowsOpenWebOnes) {
    // The two columns part on about, data and blob: such addresses may fill a frame but are not
    // handed on to a new window. Web addresses pass both, and the remaining rows pass neither.
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        // uri, a frame may load it, a new window may be handed on
        {"https://files.kalvo.om/a.pdf", true, true},
        {"http://127.0.0.1:4000/a.pdf", true, true},
        {"about:blank", true, false},
        {"data:text/html,x", true, false},
        {"blob:kalvo://localhost/1", true, false},
        {"mailto:a@b.om?attach=/etc/passwd", false, false},
        {"TEL:+968", false, false},
        {"file:///etc/passwd", false, false},
        {"kalvo://localhost/__kalvo/upload", false, false},
    };
    for (const auto& [uri, frame, window] : cases) {
        EXPECT_EQ(frame_may_load(uri, false), frame) << uri;
        EXPECT_EQ(new_window_may_open(uri), window) << uri;
    }
    // With true as second argument the app's own page loads, while the table passes false and has
    // a kalvo address refused.
    EXPECT_TRUE(frame_may_load("kalvo://localhost/index.html", true));
    // Origin and path must both fit: index.html has the right origin but lies outside __kalvo, and
    // the last address has the path under a foreign origin.
    EXPECT_TRUE(is_app_route("kalvo://localhost/__kalvo/http-body/ab", kOrigin));
    EXPECT_FALSE(is_app_route("kalvo://localhost/index.html", kOrigin));
    EXPECT_FALSE(is_app_route("http://evil/__kalvo/upload", kOrigin));
}

TEST(HostileRules, RoutesAnswerTheAppsPageAndUploadsNeedTheRunsKey) {
    // Built once and compared in each row, so the key has to stay the same for the whole run.
    const std::string key = "key=" + upload_key();
    EXPECT_EQ(upload_key().size(), 32u);
    // A missing Origin header passes, but the text null, which browsers send for an opaque origin,
    // does not. With the right origin a route answers even without a key, while an upload is
    // refused if the key is missing or has one character too many, so a match on the key's start
    // is not enough.
    const std::vector<std::tuple<std::optional<std::string>, std::string, bool, bool>> cases = {
        // Origin header, query, a route answers, an upload is taken
        {std::nullopt, key, true, true},
        {kOrigin, key, true, true},
        {std::string("null"), key, false, false},
        {std::string("http://127.0.0.1:5000"), key, false, false},
        {kOrigin, "", true, false},
        {kOrigin, "key=" + std::string(32, '0'), true, false},
        {kOrigin, key + "x", true, false},
    };
    for (const auto& [origin, query, route, upload] : cases) {
        EXPECT_EQ(route_request_allowed(origin, kOrigin), route) << origin.value_or("-") << " " << query;
        EXPECT_EQ(upload_request_allowed(origin, query, kOrigin), upload) << origin.value_or("-") << " " << query;
    }
}

TEST(HostileRules, UploadsAreCappedAndExpire) {
    PageUploads uploads;
    // Times are passed in, so expiry is tested by adding to now and not by sleeping.
    const auto now = UploadClock::now();
    const auto token = put_upload(uploads, {1, 2}, now);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_NE(put_upload(uploads, {3}, now), token);
    // The end of the lifetime is exclusive: a take at exactly now + kUploadLifetime is too late.
    // held then falls to 0 although the second upload was never asked for, so the take lets go of
    // the other expired upload too.
    EXPECT_FALSE(take_upload(uploads, token, now + kUploadLifetime));
    EXPECT_EQ(uploads.held, 0u);

    // One byte over the cap gives an empty token; exactly the cap is accepted.
    EXPECT_EQ(put_upload(uploads, std::vector<std::uint8_t>(kMaxUploadBytes + 1), now), "");
    EXPECT_NE(put_upload(uploads, std::vector<std::uint8_t>(kMaxUploadBytes), now), "");
    EXPECT_NE(put_upload(uploads, std::vector<std::uint8_t>(kMaxUploadBytes), now), "");
    // Two uploads of the full size use up the store's bytes. The newcomer is turned away and no
    // older upload is pushed out for it; room comes back once the old ones expire.
    EXPECT_EQ(put_upload(uploads, {1}, now), "") << "the store is full";
    drop_expired_uploads(uploads, now + kUploadLifetime);
    EXPECT_EQ(uploads.held, 0u);
    EXPECT_NE(put_upload(uploads, {1}, now + kUploadLifetime), "");
}

TEST(HostileRules, CallTextsThatAreNoJsonSayWhy) {
    // Empty text is read as JSON null and is not an error.
    EXPECT_EQ(*parse_call_json(""), nullptr);
    // The two halves join to one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0
    // 9F 98 80 in UTF-8.
    EXPECT_EQ((*parse_call_json(R"({"a":"\ud83d\ude00"})"))["a"], "\xF0\x9F\x98\x80");
    // A lone surrogate has no UTF-8 form, so the arguments are refused with a text of their own,
    // apart from the one for malformed JSON.
    EXPECT_EQ(parse_call_json(R"({"fileName":"a\ud800.pdf"})").error,
              "invalid arguments: a text holds a lone UTF-16 surrogate, which is not a character");
    EXPECT_EQ(parse_call_json("{").error, "invalid arguments: the arguments are not valid JSON");
}

TEST(HostileRules, CommandNamesKeepEveryCharacterAndLoneSurrogatesMatchNothing) {
    context::ApplicationContext app = context::build_context(context::EmbeddedAssetTable{});
    PrintWorkerSlot slot;
    HostState host;
    host.context = &app;
    host.worker_slot = &slot;
    const std::string fffd = "\xEF\xBF\xBD";
    // Each lone surrogate becomes one U+FFFD. Were it dropped, os_label followed by one would
    // match the real command. DC00 before D800 is the wrong order for a pair, so that row gives
    // two. In the doubled backslash row the backslash itself is escaped and ud800 stays plain
    // text. The NUL row passes its length, 8 + 1 + 1 = 10, because the string would otherwise end
    // at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // the name's JSON form as the engine writes it, the name the router is given
        {R"("os_label")", "os_label"},
        {R"("os_label\ud800xyz")", "os_label" + fffd + "xyz"},
        {R"("plugin:app|version\ud800")", "plugin:app|version" + fffd},
        {R"("\udc00os_label")", fffd + "os_label"},
        {R"("os_label\ud800\ud800")", "os_label" + fffd + fffd},
        {R"("os_label\udc00\ud800")", "os_label" + fffd + fffd},
        {R"("os_\ud83d\ude00label")", "os_\xF0\x9F\x98\x80label"},
        {R"("os_label\\ud800")", "os_label\\ud800"},
        {R"("os_label\u0000x")", std::string("os_label\0x", 10)},
        {R"("\u0639")", "\xD8\xB9"},
        {"not json", ""},
    };
    for (const auto& [json_form, name] : cases) {
        EXPECT_EQ(call_name_from_json(json_form), name) << json_form;
        // This row names a real command, which would be answered and not refused.
        if (name == "os_label") continue;
        BridgeCall call;
        call.name = call_name_from_json(json_form);
        call.args = "{}";
        call.from_app_page = true;
        const std::string reply = test_support::routed_reply(host, std::move(call)).value_or("");
        // Parsed and not compared as text, since characters such as NUL are escaped in JSON. An
        // empty reply makes the parse throw, which fails the test.
        const auto answer = nlohmann::json::parse(reply);
        EXPECT_EQ(answer["ok"], false) << json_form;
        EXPECT_EQ(answer["error"], "Command " + name + " not found") << json_form;
    }
}

TEST(HostileRules, NativeCommandsAnswerOnlyTheAppsPage) {
    context::ApplicationContext app = context::build_context(context::EmbeddedAssetTable{});
    PrintWorkerSlot slot;
    HostState host;
    host.context = &app;
    host.worker_slot = &slot;
    for (const bool from_app : {true, false}) {
        BridgeCall call;
        call.name = "os_label";
        call.args = "{}";
        // The two rounds differ in this flag alone, so it decides between the answer and the
        // refusal.
        call.from_app_page = from_app;
        const std::string reply = test_support::routed_reply(host, std::move(call)).value_or("");
        if (from_app) EXPECT_EQ(reply.rfind(R"({"ok":true,)", 0), 0u) << reply;
        else EXPECT_EQ(reply, R"({"ok":false,"error":"Command os_label not allowed by ACL"})");
    }
}
