#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/linux/engines/notification_libnotify.hpp"
#include "host/services/notification_service.hpp"
#include "support/answers.hpp"
#include "support/child.hpp"

namespace kalvo {
namespace {

using nlohmann::json;

// Sends one command and returns the answer given through the reply callback. The return value of
// `notification_command` tells only whether the command is known; success or failure of the
// command itself is in the answer's `ok`.
testing::Answer call(const std::shared_ptr<services::Notifications>& service, const std::string& command,
                     const json& args = json::object()) {
    testing::Pending pending;
    EXPECT_TRUE(services::notification_command(service, command, args, pending.reply())) << command;
    return pending.get();
}

// Joins the command handling to the libnotify engine under the fixed application name that the
// server later reports as `app`.
std::shared_ptr<services::Notifications> libnotify_service() {
    return services::make_notifications([](const std::string& title, const std::string& body) {
        return host::show_notification("Kalvo", title, body);
    });
}

// A guard against a stand-in that never comes up, not a speed check.
bool wait_for_server() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    bool owned = false;
    // At most 600 rounds with 50 ms of sleep, about 30 seconds plus the time of the calls
    // themselves.
    for (int i = 0; i < 600 && !owned; ++i) {
        GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "NameHasOwner",
                                                       g_variant_new("(s)", "org.freedesktop.Notifications"),
                                                       G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        // A failed or timed-out call gives null and counts as "not yet", so the loop tries again.
        if (answer != nullptr) {
            // `g_variant_get` writes a `gboolean`, which is the size of an int; a C++ `bool` would
            // be too small to receive it.
            gboolean has = FALSE;
            g_variant_get(answer, "(b)", &has);
            owned = has != FALSE;
            g_variant_unref(answer);
        }
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Gives back only this function's reference; the session connection is shared within the
    // process.
    g_object_unref(bus);
    return owned;
}

TEST(NotificationScenario, WithServer) {
    if (!testing::in_scenario("NotificationScenario.WithServer")) GTEST_SKIP() << "runs inside its scenario";
    ASSERT_TRUE(wait_for_server());
    auto service = libnotify_service();
    // The order matters: permission starts as "default" and becomes granted only through the
    // request, which the later check then sees.
    EXPECT_EQ(call(service, "is_permission_granted").value, false);
    EXPECT_EQ(call(service, "permission_state").value, "default");
    EXPECT_EQ(call(service, "request_permission").value, "granted");
    EXPECT_EQ(call(service, "is_permission_granted").value, true);
    // Title and body may be nested under `options` or, as in the next call, stand at the top
    // level.
    EXPECT_TRUE(call(service, "notify", {{"options", {{"title", "طلب جديد <b>#12</b>"}, {"body", "A & B <i>x</i>"}}}}).ok);
    EXPECT_TRUE(call(service, "notify", {{"title", "Print done"}}).ok);

    std::ifstream received(std::getenv("KALVO_NOTIFICATIONS_OUT"));
    std::vector<json> lines;
    for (std::string line; std::getline(received, line);) lines.push_back(json::parse(line));
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(lines.size(), 2u);
    // The body is escaped because notification servers may read markup in it, so `<i>` has to
    // arrive as `&lt;i&gt;` to be shown literally. The summary is plain text and goes out
    // unchanged.
    EXPECT_EQ(lines[0], json({{"app", "Kalvo"}, {"summary", "طلب جديد <b>#12</b>"}, {"body", "A &amp; B &lt;i&gt;x&lt;/i&gt;"}}));
    EXPECT_EQ(lines[1], json({{"app", "Kalvo"}, {"summary", "Print done"}, {"body", ""}}));
}

TEST(NotificationScenario, WithoutServer) {
    if (!testing::in_scenario("NotificationScenario.WithoutServer")) GTEST_SKIP() << "runs inside its scenario";
    auto service = libnotify_service();
    // Permission does not depend on a server being there; its absence shows only when a
    // notification is sent.
    EXPECT_EQ(call(service, "request_permission").value, "granted");
    auto failed = call(service, "notify", {{"title", "x"}});
    EXPECT_FALSE(failed.ok);
    // The wording comes from the system's libraries, so only a non-empty text is required.
    EXPECT_TRUE(failed.value.is_string() && !failed.value.get<std::string>().empty());
}

TEST(Notifications, ReachTheServerOnTheSessionBusAsPlainText) {
    const auto out = std::filesystem::temp_directory_path() / ("kalvo-notifications-" + std::to_string(::getpid()));
    // Removes what an earlier process with the same id may have left, as old lines would upset the
    // count.
    std::filesystem::remove(out);
    const std::string standin = std::string(KALVO_TEST_FIXTURES) + "/notification_standin.py";
    auto run = testing::run_scenario("NotificationScenario.WithServer", "/usr/bin/python3 '" + standin + "' \"$KALVO_NOTIFICATIONS_OUT\" &",
                                     {{"KALVO_NOTIFICATIONS_OUT", out.string()}});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The exit code is also 0 when the scenario test skips itself, so the output must show that
    // one test really passed.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST(Notifications, FailAsATextWithoutAServer) {
    auto run = testing::run_scenario("NotificationScenario.WithoutServer", "", {});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

TEST(Notifications, RefuseANotificationWithoutTitle) {
    // This callback always succeeds, so the refusals below can only come from the command
    // handling.
    auto service = services::make_notifications([](const std::string&, const std::string&) { return Result<void>::ok(); });
    // No arguments, a body alone, and a title that is a number rather than a text: all three count
    // as having no title.
    for (const auto& args : {json::object(), json{{"options", {{"body", "x"}}}}, json{{"title", 3}}}) {
        EXPECT_EQ(call(service, "notify", args).value, "a notification needs a title") << args.dump();
    }
    EXPECT_EQ(call(service, "get_active").value, json::array());
    EXPECT_FALSE(services::notification_command(service, "vibrate", {}, testing::Pending().reply()));
}

// The back end's texts reach the desktop as one plain line: no line breaks,
// no control characters, nothing that reorders the desktop's own text.
TEST(Notifications, ShowTheirTextsAsOnePlainLine) {
    // Unicode direction controls: an override, an isolate and an embedding, with the characters
    // that close them.
    const std::string rlo = "\u202E", lri = "\u2066", pdi = "\u2069", lre = "\u202A", pdf = "\u202C";
    const std::string nel = "\u0085", ls = "\u2028", fffd = "\uFFFD";
    // Two rules differ here. Line breaks, tabs and control characters become a space, with runs
    // merged and the ends trimmed, so "\r\n" gives one space and "\n\r\t" gives nothing. Direction
    // controls vanish without a space, hence "isolatedembedded". Each invalid byte becomes one
    // U+FFFD. Markup stays as it is, since escaping is a separate step. The NUL is added as a
    // one-character string because a literal would end at it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"طلب جديد #42", "طلب جديد #42"},
        {"line one\nline two\r\nthree", "line one line two three"},
        {"  \t tabs\tand   spaces \n", "tabs and spaces"},
        {"bell\x07null" + std::string(1, '\0') + "esc\x1b[31mred\x7f", "bell null esc [31mred"},
        {"c1" + nel + "next" + ls + "sep", "c1 next sep"},
        {"order " + rlo + "fdp.exe" + pdf, "order fdp.exe"},
        {lri + "isolated" + pdi + lre + "embedded" + pdf, "isolatedembedded"},
        {"broken \xff\xfe bytes", "broken " + fffd + fffd + " bytes"},
        {"\n\r\t", ""},
        {"<b>plain</b> & text", "<b>plain</b> & text"},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(services::plain_notification_text(given), shown) << given;

    std::vector<std::pair<std::string, std::string>> seen;
    auto service = services::make_notifications([&](const std::string& title, const std::string& body) {
        seen.emplace_back(title, body);
        return Result<void>::ok();
    });
    EXPECT_EQ(call(service, "notify", {{"title", "new\norder" + rlo}, {"body", "a\u2067b\n\nc"}}).ok, true);
    EXPECT_EQ(call(service, "batch", {{"notifications", {{{"title", "x\r\ny"}}}}}).ok, true);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, std::string>{"new order", "ab c"}));
    EXPECT_EQ(seen[1], (std::pair<std::string, std::string>{"x y", ""}));
}

}  // namespace
}  // namespace kalvo
