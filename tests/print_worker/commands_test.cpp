/*
 * Drives the print commands against a simulated worker program and checks both the requests they
 * send and what they make of the replies. A scenario file, found through an environment variable,
 * tells the worker how to answer, and its request log shows what reached it. The commands share a
 * slot that holds the worker's path: a filled slot goes straight to the worker, an empty one
 * searches first and keeps what it finds. The tests use both kinds.
 */
#include "lib/print_worker/commands.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "lib/json/typed.hpp"
#include "lib/json/writer.hpp"
#include "support.hpp"

using namespace test_support;
using kalvo::PrintWorkerSlot;

namespace {

// Written with the keys, order and spacing that the list writer gives, so the same text serves as
// a worker's reply and as the expected result.
const std::string P =
    R"({"id":"p1","name":"HP","status":"online","isDefault":true,"supportsColor":false,"supportsDuplex":true,"queueCount":2})";
const std::string P_JSON = "[" + P + "]";

// A slot whose worker is the simulated one, run with the given scenario; its
// request log stays in the slot's own folder.
struct SimWorker {
    // Declared first because the members below take paths from it. Members are destroyed in
    // reverse order, so the folder also outlives the variable that points into it.
    TempDir dir;
    ScopedEnv scenario{"PRINT_WORKER_SIM_SCENARIO", dir.file("scenario.json")};
    PrintWorkerSlot slot;
    kalvo::AppHandle app;

    explicit SimWorker(kalvo::json::Object fields = {}) {
        // A request log named by the caller is kept; otherwise one in this folder is added, so
        // that each scenario has one.
        if (!kalvo::json::find_field(kalvo::json::Value(fields), "requestLog").value)
            fields.emplace_back("requestLog", dir.file("requests.log"));
        write_file(dir.file("scenario.json"), kalvo::json::write(kalvo::json::Value(fields)));
        // With the path already in the slot the commands do not search for a worker, so these
        // tests do not depend on what is installed.
        slot.state = kalvo::PrintWorkerState{simulated_worker()};
    }
    // The object is built directly in the caller's variable, with no copy or move, so the
    // environment variable has one owner.
    static SimWorker replying(const std::string& raw) { return SimWorker({{"reply", raw}}); }
};

// Puts success and failure into one string, so that a table row can hold either. A failure with an
// empty text still shows as "fails: ".
std::string outcome(const kalvo::Result<std::vector<kalvo::PrinterInfo>>& r) {
    return r ? kalvo::write_printer_list_json(*r) : "fails: " + r.error;
}

TEST(ListPrinters, TurnsEveryReplyIntoAListOrItsFailureText) {
    const std::string unreadable = "fails: تعذر تحليل قائمة الطابعات: ";
    // Leaves out queueCount, so each row adds its own ending: an empty tail gives the missing
    // field, and the others try values around the ends of the 32-bit range.
    auto printer_with = [](const std::string& tail) {
        return R"({"id":"p1","name":"HP","status":"online","isDefault":true,"supportsColor":false,"supportsDuplex":true)" +
               tail + "}";
    };
    // A false `ok` always fails here, with the worker's message even when that is empty, or with a
    // default text when there is none. With `ok` absent or null, a given `printers` list wins over
    // a message, a message alone is a failure, and an empty object is an empty list. A printer may
    // also come as an array of its seven values in order.
    const std::pair<std::string, std::string> cases[] = {
        {"[]", "[]"},
        {R"({"ok":true,"printers":[]})", "[]"},
        {"{}", "[]"},
        {R"({"messageAr":"لا توجد طابعات"})", "fails: لا توجد طابعات"},
        {R"({"ok":null,"printers":[],"messageAr":"تنبيه"})", "[]"},
        {R"({"ok":false})", "fails: تعذر قراءة قائمة الطابعات"},
        {R"({"ok":false,"messageAr":""})", "fails: "},
        {R"({"ok":true,"printers":[)" + P + R"(],"messageAr":"m","extra":[1]})", P_JSON},
        {"[" + P + "]", P_JSON},
        {R"([["p1","HP","online",true,false,true,2]])", P_JSON},
        {R"({"printers":null})", unreadable + "invalid type: null, expected a sequence"},
        {R"({"printers":[],"printers":[]})", unreadable + "duplicate field `printers`"},
        {R"({"ok":"yes"})", unreadable + R"(invalid type: string "yes", expected a boolean)"},
        {"[5]", unreadable + "invalid type: integer `5`, expected struct PrinterInfo"},
        {"[" + printer_with("") + "]", unreadable + "missing field `queueCount`"},
        {"[" + printer_with(R"(,"queueCount":2147483647,"Id":0)") + "]", ""},
        {"[" + printer_with(R"(,"queueCount":-2147483648)") + "]", ""},
        {"[" + printer_with(R"(,"queueCount":2147483648)") + "]",
         unreadable + "invalid value: integer `2147483648`, expected i32"},
        {"[" + printer_with(R"(,"queueCount":3.0)") + "]",
         unreadable + "invalid type: floating point `3.0`, expected i32"},
        {R"([["p1","HP","online",true,false,true]])",
         unreadable + "invalid length 6, expected struct PrinterInfo with 7 elements"},
        {R"([["p1","HP","online",true,false,true,2,0]])",
         unreadable + "invalid length 8, expected fewer elements in array"},
    };
    for (const auto& [reply, expected] : cases) {
        auto sim = SimWorker::replying(reply);
        auto got = outcome(kalvo::list_printers(sim.app, sim.slot));
        // An empty expectation stands for any list with at least one printer. The rows with
        // 2147483647 and -2147483648 use it: both ends of the range are accepted, while 2147483648
        // is refused.
        if (expected.empty()) EXPECT_EQ(got.rfind("[{", 0), 0u) << reply << " -> " << got;
        else EXPECT_EQ(got, expected) << reply;
    }
}

TEST(PrintCommands, ReadTheReplyInObjectOrPositionalForm) {
    const std::string unreadable = "تعذر تحليل رد الطباعة: ";
    // One reply is given to both commands, because they read the same form but differ in their
    // default failure text and in the type named in a parse error.
    struct Case {
        std::string reply;
        std::string test_outcome;  // "" = success
        std::string document_outcome;
    };
    const Case cases[] = {
        {"[true]", "", ""},
        {R"({"ok":true,"messageAr":"تم"})", "", ""},
        {"[false]", "فشلت طباعة الاختبار", "فشلت الطباعة"},
        {R"([false,"نفد الورق"])", "نفد الورق", "نفد الورق"},
        {R"({"ok":false,"messageAr":""})", "", ""},  // fails with the empty text
        {"[]", unreadable + "invalid length 0, expected struct PrintTestResponse with 2 elements",
         unreadable + "invalid length 0, expected struct PrintDocumentResponse with 2 elements"},
        {"[true,null,1]", unreadable + "invalid length 3, expected fewer elements in array",
         unreadable + "invalid length 3, expected fewer elements in array"},
        {R"({"ok":"true"})", unreadable + R"(invalid type: string "true", expected a boolean)",
         unreadable + R"(invalid type: string "true", expected a boolean)"},
        {R"({"ok":null})", unreadable + "invalid type: null, expected a boolean",
         unreadable + "invalid type: null, expected a boolean"},
        {R"({"messageAr":"x"})", unreadable + "missing field `ok`", unreadable + "missing field `ok`"},
    };
    for (const auto& c : cases) {
        auto sim = SimWorker::replying(c.reply);
        auto test = kalvo::print_test(sim.app, sim.slot, "p1");
        auto doc = kalvo::print_document(sim.app, sim.slot, "/tmp/a.pdf", "p1", std::nullopt, std::nullopt);
        // An empty expected text normally means success. The one exception is a false `ok` with an
        // empty message, which fails without a text, so that row is told apart by looking into the
        // reply itself.
        bool fails = !c.test_outcome.empty() || c.reply.find("\"ok\":false") != std::string::npos;
        EXPECT_EQ(!test, fails) << c.reply;
        // A successful result must carry an empty error text, so the same comparison holds for
        // rows that succeed and rows that fail.
        EXPECT_EQ(test.error, c.test_outcome) << c.reply;
        EXPECT_EQ(doc.error, c.document_outcome) << c.reply;
    }
}

TEST(PrintCommands, SendTheirRequestsWithDefaultsAndKeyOrder) {
    auto sim = SimWorker::replying("[true]");
    std::string log = sim.dir.file("requests.log");
    EXPECT_TRUE(kalvo::print_test(sim.app, sim.slot, ""));
    // The path holds one backslash, which the log shows doubled because it is escaped in JSON. The
    // copies and sides left out here are sent as 1 and "single".
    EXPECT_TRUE(kalvo::print_document(sim.app, sim.slot, "C:\\ملف.pdf", "p1", std::nullopt, std::nullopt));
    // Only an absent value gets a default: 0 copies and empty sides are sent as given, and so is
    // the -2 below.
    EXPECT_TRUE(kalvo::print_document(sim.app, sim.slot, "", "", 0, std::string("")));
    EXPECT_TRUE(kalvo::print_document(sim.app, sim.slot, "f", "p", -2, std::string("duplex")));
    // The log gathers one line for each command in the order of the calls, with the keys in
    // alphabetical order. The whole file is compared, so an extra request would fail the test too.
    EXPECT_EQ(read_file(log),
              "{\"cmd\":\"print.test\",\"printerId\":\"\"}\n"
              "{\"cmd\":\"print.document\",\"copies\":1,\"filePath\":\"C:\\\\ملف.pdf\",\"printerId\":\"p1\",\"sides\":\"single\"}\n"
              "{\"cmd\":\"print.document\",\"copies\":0,\"filePath\":\"\",\"printerId\":\"\",\"sides\":\"\"}\n"
              "{\"cmd\":\"print.document\",\"copies\":-2,\"filePath\":\"f\",\"printerId\":\"p\",\"sides\":\"duplex\"}\n");
}

TEST(PrintCommands, TheSimulatedWorkerPrintsByCopyingTheDocument) {
    SimWorker sim;
    TempDir& dir = sim.dir;
    std::string out = dir.file("printed");
    // Replaces the scenario written by the constructor. This works because the variable names the
    // file and no command has run yet. With no fixed reply in it, the worker answers from its own
    // two printers.
    write_file(dir.file("scenario.json"), R"({"outputDir":")" + out + R"(","requestLog":")" + dir.file("log") + R"("})");
    write_file(dir.file("order.pdf"), "%PDF-1.4 test");
    auto printers = kalvo::list_printers(sim.app, sim.slot);
    ASSERT_TRUE(printers) << printers.error;
    ASSERT_EQ(printers->size(), 2u);
    EXPECT_EQ((*printers)[0].status, "online");
    // The id comes from the list just read, as a user's choice would, and the printed file must
    // hold the document's bytes unchanged.
    auto printed = kalvo::print_document(sim.app, sim.slot, dir.file("order.pdf"), (*printers)[0].id, 2, std::nullopt);
    EXPECT_TRUE(printed) << printed.error;
    EXPECT_EQ(read_file(out + "/1-order.pdf"), "%PDF-1.4 test");
    auto unknown = kalvo::print_document(sim.app, sim.slot, dir.file("order.pdf"), "nobody", 1, std::nullopt);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(unknown.error, "الطابعة غير موجودة");
}

TEST(PrintWorkerState, SearchesOnceAndKeepsThePath) {
    TempDir dir;
    std::string worker = dir.file("print-worker.exe");
    // A copy is used because the test deletes the worker further down, and the program shared by
    // the other tests has to stay.
    std::filesystem::copy_file(simulated_worker(), worker);
    ScopedEnv env("PRINT_WORKER_PATH", worker);
    write_file(dir.file("scenario.json"), R"({"requestLog":")" + dir.file("log") + R"("})");
    ScopedEnv scenario("PRINT_WORKER_SIM_SCENARIO", dir.file("scenario.json"));
    // Unlike in SimWorker, the state starts empty, so the first command has to search and finds
    // the copy through PRINT_WORKER_PATH.
    PrintWorkerSlot slot;
    kalvo::AppHandle app;
    // The counter runs on over the whole test program, so the checks compare with its value from
    // before the first command.
    int searches = kalvo::detail::worker_search_count();

    // Two first commands at once: one searches, the other finds the path stored.
    std::vector<kalvo::Result<std::vector<kalvo::PrinterInfo>>> results(2);
    // Each thread writes its own element of a vector that already has its full size, so the two
    // results need no lock. They are read after both joins.
    std::thread a([&] { results[0] = kalvo::list_printers(app, slot); });
    std::thread b([&] { results[1] = kalvo::list_printers(app, slot); });
    a.join();
    b.join();
    EXPECT_TRUE(results[0]) << results[0].error;
    EXPECT_TRUE(results[1]) << results[1].error;
    EXPECT_EQ(kalvo::detail::worker_search_count(), searches + 1);
    ASSERT_TRUE(slot.state);
    EXPECT_EQ(slot.state->worker_path, worker);

    // The stored path is used unchecked, even once the file is gone.
    std::filesystem::remove(worker);
    // The failure comes from starting the program and not from a search: the text is that of a
    // missing file, and the counter stays where it was.
    auto gone = kalvo::print_test(app, slot, "sim-laser");
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.error, "تعذر تشغيل عامل الطباعة: " + kalvo::testing::system::no_such_file_text());
    EXPECT_EQ(kalvo::detail::worker_search_count(), searches + 1);
}

TEST(PrintWorkerState, AFailedSearchLeavesTheStateEmptyAndABrokenLockStartsNothing) {
    TempDir dir;
    auto cwd = std::filesystem::current_path();
    // The current folder and the resource folder both become the empty scratch folder, and the
    // variable names a file that does not exist. The first search therefore finds nothing, and the
    // second can find the worker once it is copied there.
    std::filesystem::current_path(dir.path);
    ScopedEnv env("PRINT_WORKER_PATH", dir.file("missing.exe"));
    write_file(dir.file("scenario.json"), R"({"requestLog":")" + dir.file("log") + R"("})");
    ScopedEnv scenario("PRINT_WORKER_SIM_SCENARIO", dir.file("scenario.json"));
    PrintWorkerSlot slot;
    kalvo::AppHandle app;
    app.resource_dir = dir.path;
    auto first = kalvo::list_printers(app, slot);
    EXPECT_EQ(first.error, kalvo::kWorkerNotFoundText);
    // A failed search must not be remembered: with the state still empty, the next command looks
    // again and can succeed.
    EXPECT_FALSE(slot.state);

    int searches = kalvo::detail::worker_search_count();
    std::filesystem::copy_file(simulated_worker(), dir.file("print-worker.exe"));
    EXPECT_TRUE(kalvo::list_printers(app, slot));  // searches again and finds it
    EXPECT_EQ(kalvo::detail::worker_search_count(), searches + 1);

    PrintWorkerSlot broken;
    // A poisoned slot is refused with a fixed text before the search. The checks below show it:
    // the state stays empty and the search counter does not move.
    broken.poisoned = true;
    EXPECT_EQ(kalvo::print_document(app, broken, "f", "p", 1, std::nullopt).error, "قفل الحالة فشل");
    EXPECT_EQ(kalvo::list_printers(app, broken).error, "قفل الحالة فشل");
    EXPECT_FALSE(broken.state);
    EXPECT_EQ(kalvo::detail::worker_search_count(), searches + 1);
    EXPECT_TRUE(broken.mutex.try_lock());  // released on every path
    // The try_lock above took the mutex, and a mutex must not be destroyed while it is held.
    broken.mutex.unlock();
    // The checks in this test are all EXPECTs, which do not return on failure, so a failed check
    // still reaches this line. Later tests then start in the folder they expect.
    std::filesystem::current_path(cwd);
}

TEST(WritePrinterListJson, WritesKeysInOrderCompactly) {
    // The values go in by position, in the order of the keys below. The quote, the backslash and
    // the line feed must come out escaped, while the Arabic letters stay as they are.
    kalvo::PrinterInfo p{"\"q\\", "مكتب\n", "offline", false, true, false, -5};
    EXPECT_EQ(kalvo::write_printer_list_json({}), "[]");
    const std::string one =
        R"({"id":"\"q\\","name":"مكتب\n","status":"offline","isDefault":false,"supportsColor":true,"supportsDuplex":false,"queueCount":-5})";
    EXPECT_EQ(kalvo::write_printer_list_json({p, p}), "[" + one + "," + one + "]");
}

}  // namespace

namespace {

TEST(SimulatedWorker, AnswersAsItsScenarioSays) {
    using kalvo::json::Object;
    using kalvo::json::Value;
    // Each row pairs the scenario's fields with the ids of the listed printers or the failure
    // text. A `fail` given as an object names single commands, so one for print.test leaves the
    // listing alone. A log line before the reply breaks the parse at column 2: the bracket of
    // "[warn]" opens an array, and the w is no value.
    const std::pair<Object, std::string> cases[] = {
        {{}, "sim-laser,sim-color"},
        {{{"printers", Value(kalvo::json::Array{})}}, ""},
        {{{"fail", "الخدمة متوقفة"}}, "fails: الخدمة متوقفة"},
        {{{"fail", Value::object({{"print.test", "x"}})}}, "sim-laser,sim-color"},
        {{{"logLines", Value(kalvo::json::Array{"[warn] slow spooler"})}}, "fails: رد غير صالح من عامل الطباعة: "
                                                                          "expected value at line 1 column 2"},
        {{{"delayMs", 60000}}, std::string("fails: ") + kalvo::kWorkerTimeoutText},
    };
    const kalvo::ExchangeLimits patient{std::chrono::seconds(20), std::chrono::seconds(2)};
    // Only the row with a delay of 60000 ms gets this limit, so its timeout comes after about 1.5
    // seconds. The other rows have 20 seconds, so that a slow start is not taken for a failure.
    const kalvo::ExchangeLimits short_wait{std::chrono::milliseconds(1500), std::chrono::seconds(2)};
    for (const auto& [fields, expected] : cases) {
        SimWorker sim(fields);
        bool delayed = kalvo::json::find_field(Value(fields), "delayMs").value != nullptr;
        auto r = kalvo::list_printers(sim.app, sim.slot, delayed ? short_wait : patient);
        std::string got;
        if (!r) got = "fails: " + r.error;
        else
            for (const auto& p : *r) got += (got.empty() ? "" : ",") + p.id;
        // The ids are joined with commas in the order received, so a missing, extra or misplaced
        // printer changes the text; an empty list gives an empty one.
        EXPECT_EQ(got, expected) << kalvo::json::write(Value(fields));
    }
}

}  // namespace
