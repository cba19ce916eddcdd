// The print agent's record through the dispatcher: read back as written,
// replaced whole, refused when it could not be read back, and never taken
// from something that is not the record.
#include <gtest/gtest.h>

#include <memory>

#include "../commands/support/scratch.hpp"
#include "lib/commands/job_ledger.hpp"
#include "lib/dispatch/respond.hpp"
#include "support/calls.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::call_command;

class JobLedger : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = testing::make_scratch_folder();
        app_folder = std::make_unique<testing::ScratchAppFolder>(env, scratch);
        if (!app_folder->usable) GTEST_SKIP() << "needs a throwaway profile";
    }
    void TearDown() override {
        app_folder.reset();
        fs::remove_all(scratch);
    }

    // Defaults to an empty object; a test passes nullopt to send a byte payload instead.
    testing::Answered call(const std::string& name, std::optional<std::string> args = "{}") {
        return call_command(name, std::move(args), app, state);
    }
    fs::path file() const { return app_folder->path / kJobLedgerFile; }
    // Iterating a folder that does not exist throws, so call this only after a write has created
    // the app folder.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(app_folder->path)) found.push_back(entry.path().filename().string());
        return found;
    }

    fs::path scratch;
    testing::ScopedEnv env;
    std::unique_ptr<testing::ScratchAppFolder> app_folder;
    AppHandle app;
    PrintWorkerSlot state;
};

TEST_F(JobLedger, ReadsBackWhatWasWrittenLast) {
    const auto none = call("read_job_ledger");
    ASSERT_TRUE(none.ok()) << none.json();
    EXPECT_EQ(none.json(), "null") << "no record written yet";

    const std::string record = "[{\"key\":\"k-1\",\"reason\":\"توقف البرنامج\"}]\n";
    // The short text goes first, then a longer one with Arabic and a final newline. Reading back
    // exactly the second shows that a write replaces the record and does not append to it.
    for (const std::string& contents : {std::string("[]"), record}) {
        const auto written = call("write_job_ledger", "{\"contents\":" + dispatch::json_string(contents) + "}");
        ASSERT_TRUE(written.ok()) << written.json();
        EXPECT_EQ(written.json(), "null");
        // Reading needs no key, so a byte payload is accepted just like an empty object.
        const auto read = call("read_job_ledger", std::nullopt);
        ASSERT_TRUE(read.ok()) << read.json();
        EXPECT_EQ(read.json(), dispatch::json_string(contents));
    }
    EXPECT_EQ(testing::read_file(file()), record);
    // The record took its name from a file of its own: nothing else is left.
    EXPECT_EQ(names(), std::vector<std::string>{kJobLedgerFile});
}

TEST_F(JobLedger, RefusesWhatItCouldNotKeepOrReadBack) {
    struct Case {
        std::string args, error;
    };
    // One byte over the limit. Plain `x` characters need no JSON escapes and take one byte each,
    // so the count holds however the contents are measured.
    const std::string too_large(kJobLedgerMaxBytes + 1, 'x');
    const Case cases[] = {
        {"{}", "invalid args `contents` for command `write_job_ledger`: command write_job_ledger missing required key contents"},
        {"{\"contents\":[]}", "invalid args `contents` for command `write_job_ledger`: invalid type: sequence, expected a string"},
        {"{\"contents\":\"" + too_large + "\"}",
         "تعذر حفظ سجل الطباعة: the record is larger than " + std::to_string(kJobLedgerMaxBytes) + " bytes"},
    };
    for (const auto& c : cases) {
        const auto answered = call("write_job_ledger", c.args);
        ASSERT_TRUE(answered.handled);
        EXPECT_FALSE(answered.answers.at(0).ok);
        // Shows only the first 40 characters of the arguments, or a failure in the last case would
        // print the whole oversized record.
        EXPECT_EQ(answered.json(), dispatch::json_string(c.error)) << c.args.substr(0, 40);
    }
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(JobLedger, SomethingElseUnderTheNameIsNoRecordAndIsLeftAlone) {
    // Puts a folder where the record should be, which also creates the app folder above it.
    // Reading must report an error here and not null, because null means that no record was
    // written yet.
    fs::create_directories(file());
    const auto read = call("read_job_ledger");
    ASSERT_TRUE(read.handled);
    EXPECT_FALSE(read.answers.at(0).ok);
    // rfind from position 0 is a test for the prefix; the system's wording after it is left open.
    EXPECT_EQ(read.json().rfind("\"تعذر قراءة سجل الطباعة: ", 0), 0u) << read.json();

    const auto written = call("write_job_ledger", "{\"contents\":\"[]\"}");
    ASSERT_TRUE(written.handled);
    EXPECT_EQ(written.json(), dispatch::json_string("تعذر حفظ سجل الطباعة: " + testing::system::is_a_folder_text()));
    // The refused write must not have removed or replaced the folder to make room.
    EXPECT_TRUE(fs::is_directory(file()));
}

}  // namespace
}  // namespace kalvo
