/*
 * Sends calls through the host's router and checks the exact reply text for refusals, service
 * results, built-in queries and queued commands. Router sets up a fresh host per test, page_call
 * makes a call as the app's page would, and the expected text is built with reply_text. Single
 * calls go through routed_reply, which blocks until the answer comes. The ordering test uses
 * route_call directly, because it needs several calls under way at once.
 */
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "host/builtin_services.hpp"
#include "host/call_router.hpp"
#include "routed_reply.hpp"

using namespace kalvo;
using namespace kalvo::host;

namespace {

// host points at its siblings app and slot, so a Router has to stay where it was built: a copy
// would still point at the members of the old one. host is declared last and so destroyed first,
// while both are still alive.
struct Router {
    context::ApplicationContext app = context::build_context(context::EmbeddedAssetTable{});
    PrintWorkerSlot slot;
    HostState host;
    Router() {
        host.context = &app;
        host.worker_slot = &slot;
    }
    // Routes one call and returns the reply text the page's relay would read.
    std::optional<std::string> call(BridgeCall c) { return test_support::routed_reply(host, std::move(c)); }
};

// With args left out, the null value dumps to the text null, so the router still gets valid JSON
// and not an empty string.
BridgeCall page_call(std::string name, nlohmann::json args = nullptr) {
    BridgeCall c;
    c.name = std::move(name);
    c.args = args.dump();
    c.from_app_page = true;
    return c;
}

// The message is dumped to a JSON string first, so boom becomes "boom" with its quotes, and quotes
// inside a message come out escaped.
std::string refused(const std::string& text) { return reply_text({false, nlohmann::json(text).dump()}); }

}  // namespace

TEST(CallRouter, RefusalsCarryTheHostTexts) {
    Router r;
    EXPECT_EQ(r.call(page_call("no_such_command")), refused("Command no_such_command not found"));
    EXPECT_EQ(r.call(page_call("plugin:shell|execute")), refused("Command plugin:shell|execute not found"));
    EXPECT_EQ(r.call(page_call("plugin:window|close")), refused("Command plugin:window|close not allowed by ACL"));
    auto foreign = page_call("plugin:http|fetch");
    // The next test has this same command answered for the app's page, so the origin flag alone
    // brings the ACL refusal here.
    foreign.from_app_page = false;
    EXPECT_EQ(r.call(foreign), refused("Command plugin:http|fetch not allowed by ACL"));
    // Granted, but nothing in this host implements it.
    EXPECT_EQ(r.call(page_call("plugin:tray|new")),
              refused("plugin:tray|new is not available in this version of the program"));
}

TEST(CallRouter, AllowedCallsReachTheirServiceWithScopeAndBytes) {
    Router r;
    std::optional<ServiceCall> seen;
    // seen is filled before the reply is sent, and routed_reply returns after that reply, so the
    // checks below read a finished copy.
    r.host.registry.add(Service{"http", {{"fetch", [&](ServiceCall c, Reply a) {
                                              seen = c;
                                              reply_ok(a, {{"rid", 3}});
                                              reply_error(a, "second answers are dropped");
                                          }}}});
    // The handler throws without replying, so the text checked at the end of the test has to come
    // from whoever called it.
    r.host.registry.add(Service{"opener", {{"open_url", [](ServiceCall, Reply) { throw std::runtime_error("boom"); }}}});
    auto c = page_call("plugin:http|fetch", {{"body", {{"$kalvoBytes", 0}}}});
    c.binary = {{1, 2}};
    EXPECT_EQ(r.call(c), reply_text({true, R"({"rid":3})"}));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->service, "http");
    EXPECT_EQ(seen->command, "fetch");
    EXPECT_EQ(seen->binary, (std::vector<std::vector<std::uint8_t>>{{1, 2}}));
    // Compared by address: the service is handed a pointer into the context's own permissions, not
    // a copy, so the context must outlive the call.
    EXPECT_EQ(seen->scope, &r.app.permissions.capability.command_scopes.at(1));
    EXPECT_EQ(r.call(page_call("plugin:opener|open_url", {{"url", "https://x/"}})),
              refused("plugin:opener|open_url failed: boom"));
}

TEST(CallRouter, CheapQueriesAreAnsweredByTheHost) {
    Router r;
    add_builtin_services(r.host.registry);
    // A string result is JSON, so the expected value carries its own quotes.
    EXPECT_EQ(r.call(page_call("plugin:app|version")), reply_text({true, "\"0.2.11\""}));
    EXPECT_EQ(r.call(page_call("plugin:app|identifier")), reply_text({true, "\"om.velmora.morvane\""}));
    EXPECT_EQ(r.call(page_call("plugin:app|name")), reply_text({true, "\"Kalvo\""}));
    // Nothing was opened under rid 4, yet closing it succeeds with null.
    EXPECT_EQ(r.call(page_call("plugin:resources|close", {{"rid", 4}})), reply_text({true, "null"}));
}

// The seven commands run on the command thread, one at a time, in the order
// of the calls, each answered exactly once, while route_call returns at once:
// here a save dialog the operator has not answered yet holds the commands
// behind it, never the caller.
TEST(CallRouter, CommandsRunOneAtATimeInCallOrderOffTheCallersThread) {
    Router r;
    // Guards the flags, the dialog count and the answers, which the command thread writes and the
    // test thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    bool dialog_open = false;
    bool operator_answered = false;
    int dialogs = 0;
    r.host.app.save_dialog = [&](const SaveDialogRequest&) -> std::optional<std::string> {
        std::unique_lock lock(mutex);
        // The count tells the two saves apart: call 0 goes on to wait, call 4 throws, and the lock
        // is released as the exception leaves.
        if (++dialogs == 2) throw std::runtime_error("dialog broke");
        dialog_open = true;
        changed.notify_all();
        // Waiting gives up the mutex, so the test thread can take it and set operator_answered.
        changed.wait(lock, [&] { return operator_answered; });
        return std::nullopt;  // cancelled
    };
    std::vector<std::pair<int, std::string>> answers;  // call number, reply text, in answer order
    // number is captured by value because the Reply is used after answer_for has returned; the
    // shared state is captured by reference.
    auto answer_for = [&](int number) {
        return Reply{[&, number](CommandAnswer answer) {
            std::lock_guard lock(mutex);
            answers.emplace_back(number, reply_text(answer));
            changed.notify_all();
        }};
    };
    const nlohmann::json save_args = {{"defaultName", "a.csv"}, {"contents", "x"}, {"filterName", "CSV"},
                                      {"extensions", {"csv"}}};
    std::vector<BridgeCall> calls = {
        page_call("save_export_file", save_args),  // 0: waits for the operator
        page_call("os_label"),                     // 1
        page_call("print_test"),                   // 2: refused, a key missing
        page_call("no_such_command"),              // 3: refused by name
        page_call("save_export_file", save_args),  // 4: the dialog throws
        page_call("os_label", {{"extra", 1}}),     // 5
    };
    // Were commands run on this thread, call 0 would wait here for an answer that this same thread
    // gives further down, and the loop would never end.
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) route_call(r.host, std::move(calls[i]), answer_for(i));
    {
        std::unique_lock lock(mutex);
        // The predicate is tested before sleeping, so a dialog that opened before the lock was
        // taken is not missed.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return dialog_open; }));
        // Every call was routed while the first still runs, and none was answered.
        EXPECT_TRUE(answers.empty());
        operator_answered = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return answers.size() == calls.size(); }));
    }
    ASSERT_EQ(answers.size(), calls.size());
    // Calls 2 and 3 are refused, yet they keep their places: a refusal also waits behind the
    // running command.
    for (int i = 0; i < static_cast<int>(answers.size()); ++i) EXPECT_EQ(answers[i].first, i);
    // A cancelled dialog counts as success with null, not as an error.
    EXPECT_EQ(answers[0].second, reply_text({true, "null"}));
    // The label depends on the machine, so just the start is compared: rfind from position 0
    // matches a prefix. Call 5 must equal this answer in full, which shows that its extra key
    // changes nothing.
    EXPECT_EQ(answers[1].second.rfind(R"({"ok":true,"value":")", 0), 0u) << answers[1].second;
    EXPECT_EQ(answers[2].second,
              refused("invalid args `printerId` for command `print_test`: command print_test missing required key printerId"));
    EXPECT_EQ(answers[3].second, refused("Command no_such_command not found"));
    // The exception becomes this call's answer and does not end the command thread, as call 5 is
    // still answered after it.
    EXPECT_EQ(answers[4].second, refused("internal error: dialog broke"));
    EXPECT_EQ(answers[5].second, answers[1].second);
}
