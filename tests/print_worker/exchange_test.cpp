#include "lib/print_worker/exchange.hpp"

#include <gtest/gtest.h>

#include "lib/json/writer.hpp"
#include "support.hpp"

using namespace test_support;
using kalvo::call_print_worker;
using kalvo::ExchangeLimits;
using kalvo::json::Value;

namespace {

const Value request = Value::object({{"cmd", "printers.list"}});
const ExchangeLimits limits{std::chrono::seconds(20), std::chrono::seconds(2)};

struct ExchangeCase {
    const char* fixture;
    std::string reply;  // the reply written back compactly, or
    std::string fault;  // the failure text
};

TEST(PrintWorkerExchange, ReadsTheFirstReplyLineOrFailsWithItsText) {
    const ExchangeCase cases[] = {
        {"logs_then_reply.sh", R"({"ok":true})", ""},
        {"array_reply.sh", "[1,2]", ""},
        {"no_final_newline.sh", R"({"ok":true})", ""},
        {"floods_stderr.sh", R"({"ok":true})", ""},
        {"bracket_log_line.sh", "", "رد غير صالح من عامل الطباعة: expected value at line 1 column 2"},
        {"trailing_text.sh", "", "رد غير صالح من عامل الطباعة: trailing characters at line 1 column 13"},
        {"silent_exit.sh", "", "عامل الطباعة أغلق الاتصال دون رد"},
        {"non_utf8_log_line.sh", "", "فشل قراءة الرد: stream did not contain valid UTF-8"},
        {"bom_reply.sh", "", "عامل الطباعة أغلق الاتصال دون رد"},
        {"no-such-worker.exe", "", "تعذر تشغيل عامل الطباعة: No such file or directory (os error 2)"},
        {"", "", "تعذر تشغيل عامل الطباعة: Permission denied (os error 13)"},  // the fixture folder itself
    };
    const std::size_t threads_before = thread_count();
    for (const auto& c : cases) {
        auto r = call_print_worker(fixture(c.fixture), request, limits);
        if (c.fault.empty()) {
            ASSERT_TRUE(r) << c.fixture << ": " << r.error;
            EXPECT_EQ(kalvo::json::write(*r), c.reply) << c.fixture;
        } else {
            EXPECT_FALSE(r) << c.fixture;
            EXPECT_EQ(r.error, c.fault) << c.fixture;
        }
        EXPECT_EQ(thread_count(), threads_before) << c.fixture << ": the reader thread outlived the exchange";
    }
}

struct StrayCase {
    const char* fixture;
    ExchangeLimits limits;
    std::string outcome;  // reply or failure text
};

// Workers that hang on are killed with everything they started, and reaped.
TEST(PrintWorkerExchange, LeavesNoProcessBehind) {
    const std::string big(1 << 20, 'x');
    const StrayCase cases[] = {
        {"never_answers.sh", {std::chrono::seconds(4), std::chrono::milliseconds(300)},
         kalvo::kWorkerTimeoutText},
        {"answers_and_keeps_running.sh", {std::chrono::seconds(10), std::chrono::milliseconds(200)},
         R"({"ok":true,"still":"running"})"},
        {"refuses_input.sh", {std::chrono::seconds(10), std::chrono::milliseconds(200)},
         "فشل إرسال الأمر: Broken pipe (os error 32)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ScopedEnv pid_file("WORKER_PID_FILE", dir.file("pids"));
        Value req = std::string(c.fixture) == "refuses_input.sh" ? Value::object({{"cmd", "print.document"}, {"filePath", big}})
                                                                 : request;
        auto r = call_print_worker(fixture(c.fixture), req, c.limits);
        EXPECT_EQ(r ? kalvo::json::write(*r) : r.error, c.outcome) << c.fixture;
        auto pids = pids_in(dir.file("pids"));
        ASSERT_FALSE(pids.empty()) << c.fixture;
        // The worker itself is reaped by the exchange; what it started is killed.
        EXPECT_TRUE(process_gone(pids[0])) << c.fixture << ": worker " << pids[0] << " outlived the exchange";
        for (std::size_t i = 1; i < pids.size(); ++i)
            EXPECT_TRUE(process_ends_within(pids[i], std::chrono::seconds(10)))
                << c.fixture << ": process " << pids[i] << " outlived the exchange";
    }
}

TEST(PrintWorkerExchange, WritesOneCompactUtf8RequestLineAndClosesInput) {
    TempDir dir;
    ScopedEnv request_file("WORKER_REQUEST_FILE", dir.file("request"));
    Value req = Value::object({{"cmd", "print.document"}, {"copies", -3}, {"filePath", "C:\\مستندات\\\"أ\".pdf"}});
    auto r = call_print_worker(fixture("captures_request.sh"), req, limits);
    ASSERT_TRUE(r) << r.error;  // `cat` only ends once the input is closed
    EXPECT_EQ(read_file(dir.file("request")),
              "{\"cmd\":\"print.document\",\"copies\":-3,\"filePath\":\"C:\\\\مستندات\\\\\\\"أ\\\".pdf\"}\n");
}

}  // namespace
