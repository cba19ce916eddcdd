/*
 * Runs small worker programs, picked by name, through call_print_worker and compares what comes
 * back. A success is compared as compact JSON and a failure as its exact error text. Other checks
 * look at what an exchange leaves behind or sends: the thread count, process ids the worker wrote
 * to a file, and the request it captured. Environment variables set before the call name those
 * files.
 */
#include "lib/print_worker/exchange.hpp"

#include <gtest/gtest.h>

#include "lib/json/writer.hpp"
#include "support.hpp"

using namespace test_support;
using namespace kalvo::testing::system;
using kalvo::call_print_worker;
using kalvo::ExchangeLimits;
using kalvo::json::Value;

namespace {

const Value request = Value::object({{"cmd", "printers.list"}});
const ExchangeLimits limits{std::chrono::seconds(20), std::chrono::seconds(2)};

struct ExchangeCase {
    std::string worker;
    std::string reply;  // the reply written back compactly, or
    std::string fault;  // the failure text
};

TEST(PrintWorkerExchange, ReadsTheFirstReplyLineOrFailsWithItsText) {
    const ExchangeCase cases[] = {
        {fixture_worker("logs_then_reply"), R"({"ok":true})", ""},
        {fixture_worker("array_reply"), "[1,2]", ""},
        {fixture_worker("no_final_newline"), R"({"ok":true})", ""},
        {fixture_worker("floods_stderr"), R"({"ok":true})", ""},
        {fixture_worker("bracket_log_line"), "", "رد غير صالح من عامل الطباعة: expected value at line 1 column 2"},
        {fixture_worker("trailing_text"), "", "رد غير صالح من عامل الطباعة: trailing characters at line 1 column 13"},
        {fixture_worker("silent_exit"), "", "عامل الطباعة أغلق الاتصال دون رد"},
        {fixture_worker("non_utf8_log_line"), "", "فشل قراءة الرد: stream did not contain valid UTF-8"},
        {fixture_worker("bom_reply"), "", "عامل الطباعة أغلق الاتصال دون رد"},
        {fixture("no-such-worker.exe"), "", "تعذر تشغيل عامل الطباعة: " + no_such_file_text()},
        {fixture(""), "", "تعذر تشغيل عامل الطباعة: " + folder_cannot_run_text()},  // the fixture folder itself
    };
    // Taken once before the first worker starts, so a thread left by one row also shows in the
    // rows after it.
    const std::size_t threads_before = thread_count();
    for (const auto& c : cases) {
        auto r = call_print_worker(c.worker, request, limits);
        if (c.fault.empty()) {
            ASSERT_TRUE(r) << c.worker << ": " << r.error;
            EXPECT_EQ(kalvo::json::write(*r), c.reply) << c.worker;
        } else {
            EXPECT_FALSE(r) << c.worker;
            EXPECT_EQ(r.error, c.fault) << c.worker;
        }
        // With 3 threads before and 4 still there after 5 seconds, the poll returns 4 and the
        // comparison fails.
        EXPECT_EQ(thread_count_back_to(threads_before, std::chrono::seconds(5)), threads_before)
            << c.worker << ": the reader thread outlived the exchange";
    }
}

struct StrayCase {
    const char* fixture;
    ExchangeLimits limits;
    std::string outcome;  // reply or failure text
};

// Workers that hang on are killed with everything they started, and reaped.
TEST(PrintWorkerExchange, LeavesNoProcessBehind) {
    // 1 MiB is more than a Linux pipe holds by default (64 KiB), so the request cannot be written
    // whole unless the worker reads. A short one could fit in the pipe and seem to be sent.
    const std::string big(1 << 20, 'x');
    const StrayCase cases[] = {
        {"never_answers", {std::chrono::seconds(4), std::chrono::milliseconds(300)},
         kalvo::kWorkerTimeoutText},
        {"answers_and_keeps_running", {std::chrono::seconds(10), std::chrono::milliseconds(200)},
         R"({"ok":true,"still":"running"})"},
        {"refuses_input", {std::chrono::seconds(10), std::chrono::milliseconds(200)},
         "فشل إرسال الأمر: " + input_closed_text()},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Set before the call so that the worker inherits it. Declared after dir, it is unset
        // before the folder is removed.
        ScopedEnv pid_file("WORKER_PID_FILE", dir.file("pids"));
        Value req = std::string(c.fixture) == "refuses_input" ? Value::object({{"cmd", "print.document"}, {"filePath", big}})
                                                                 : request;
        auto r = call_print_worker(fixture_worker(c.fixture), req, c.limits);
        EXPECT_EQ(r ? kalvo::json::write(*r) : r.error, c.outcome) << c.fixture;
        auto pids = pids_in(dir.file("pids"));
        // An empty list would put pids[0] out of range and leave the loop nothing to check.
        ASSERT_FALSE(pids.empty()) << c.fixture;
        // The worker itself is reaped by the exchange; what it started is killed.
        EXPECT_TRUE(process_gone(pids[0])) << c.fixture << ": worker " << pids[0] << " outlived the exchange";
        // These are not children of the test, so they get time to end, and on Linux a zombie
        // counts as ended.
        for (std::size_t i = 1; i < pids.size(); ++i)
            EXPECT_TRUE(process_ends_within(pids[i], std::chrono::seconds(10)))
                << c.fixture << ": process " << pids[i] << " outlived the exchange";
    }
}

TEST(PrintWorkerExchange, WritesOneCompactUtf8RequestLineAndClosesInput) {
    TempDir dir;
    ScopedEnv request_file("WORKER_REQUEST_FILE", dir.file("request"));
    Value req = Value::object({{"cmd", "print.document"}, {"copies", -3}, {"filePath", "C:\\مستندات\\\"أ\".pdf"}});
    auto r = call_print_worker(fixture_worker("captures_request"), req, limits);
    ASSERT_TRUE(r) << r.error;  // `cat` only ends once the input is closed
    // Backslashes and quotes inside the path gain a backslash, while the Arabic letters stay raw
    // UTF-8. Comparing the whole file also pins the member order, the lack of spaces and the
    // single newline.
    EXPECT_EQ(read_file(dir.file("request")),
              "{\"cmd\":\"print.document\",\"copies\":-3,\"filePath\":\"C:\\\\مستندات\\\\\\\"أ\\\".pdf\"}\n");
}

}  // namespace
