// Child processes on Windows: the argument array survives the command line,
// a missing program gives the system's text, a deadline kills, and a dropped
// child ends with what it started.
#include <gtest/gtest.h>
#include <windows.h>

#include "lib/json/writer.hpp"
#include "lib/platform/os_error.hpp"
#include "lib/platform/process.hpp"
#include "../print_worker/support.hpp"

namespace platform = kalvo::platform;
using namespace test_support;

namespace {

// Turns a time span into a deadline on the process functions' own clock, counted from the call.
platform::Deadline in(std::chrono::milliseconds ms) { return platform::Clock::now() + ms; }
constexpr auto kPatient = std::chrono::seconds(60);  // Wine may be slow to start a program

TEST(WindowsProcess, EveryArgumentReachesTheChildIntact) {
    // Windows passes a program one command line rather than an array, so these are the cases where
    // quoting matters: spaces and tabs, quotes, backslashes before a quote or at the end, an empty
    // argument, text outside ASCII, and signs that a command prompt would act on.
    const std::vector<std::string> arguments = {
        "plain", "with space", "\"quoted\"", "say \"hi\" there", "back\\slash\\", "ends with \\", "",
        "a\\\"b", "a\\\\\"b", "tab\there", "C:\\Program Files\\x\\", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "%PATH%", "^&|<>",
    };
    std::vector<std::string> argv{fixture_worker("echo_args")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto run = platform::run_and_capture(argv, in(kPatient), platform::Search::none);
    ASSERT_TRUE(run) << run.error;
    std::string expected;
    // The fixture prints each argument as a JSON string on its own line, so an empty argument or a
    // tab stays visible: the empty one gives a line with just two quotes.
    for (const auto& a : arguments) expected += kalvo::json::write(kalvo::json::Value(a)) + "\n";
    EXPECT_EQ(run->output, expected);
    EXPECT_EQ(run->exit_code, 0);
}

TEST(WindowsProcess, AMissingProgramGivesTheSystemText) {
    const std::string missing = platform::os_error_text(ERROR_FILE_NOT_FOUND);
    // A missing file in a folder that exists (a missing folder gives another text).
    const std::string absent = std::string(KALVO_BUILD_DIR) + "/no-such-program.exe";
    // Both ways to miss a program must give the same text: a full path with no search, and a bare
    // name that the default search does not find.
    EXPECT_EQ(platform::run_and_capture({absent}, in(kPatient), platform::Search::none).error, missing);
    EXPECT_EQ(platform::run_and_capture({"kalvo-no-such-program"}, in(kPatient)).error, missing);
    EXPECT_TRUE(missing.ends_with(" (os error 2)")) << missing;
}

TEST(WindowsProcess, BareNamesAreFoundInTheSystemFolder) {
    // The name has neither a folder nor .exe, so the call succeeds only if the search completes
    // it.
    auto run = platform::run_and_capture(
        {"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "/v", "CurrentBuildNumber"},
        in(kPatient));
    ASSERT_TRUE(run) << run.error;
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_NE(run->output.find("CurrentBuildNumber"), std::string::npos) << run->output;
}

TEST(WindowsProcess, TheDeadlineAndTheOwnerEndTheChildWithWhatItStarted) {
    auto slow = platform::run_and_capture({fixture_worker("silent_exit"), "sleep"}, in(std::chrono::milliseconds(300)),
                                          platform::Search::none);
    EXPECT_EQ(slow.error, platform::os_error_text(WAIT_TIMEOUT));

    TempDir dir;
    // Set before the spawn, because a child gets its environment when it starts. The worker and
    // the process it starts each leave their number in this file.
    ScopedEnv pid_file("WORKER_PID_FILE", dir.file("pids"));
    int pid = -1;
    {
        auto child = platform::spawn({fixture_worker("never_answers")}, platform::Search::none);
        ASSERT_TRUE(child) << child.error;
        pid = child->pid();
        ASSERT_TRUE(child->write_input("{}\n", in(kPatient)));
        // Wait until the worker has started its own process.
        const auto deadline = in(kPatient);
        // Leaving the block too early would end the worker before it had started its own process,
        // and the test would prove nothing. The ASSERT below tells two numbers from a deadline
        // that ran out.
        while (pids_in(dir.file("pids")).size() < 2 && platform::Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(pids_in(dir.file("pids")).size(), 2u);
        EXPECT_EQ(child->wait_until(in(std::chrono::milliseconds(20))).outcome, platform::WaitOutcome::still_running);
    }
    const auto pids = pids_in(dir.file("pids"));
    EXPECT_EQ(pids[0], pid);
    // The worker itself must be gone as soon as its owner is. The process it started gets up to 20
    // seconds, as the test has no handle on it to wait for.
    EXPECT_TRUE(process_gone(pids[0]));
    EXPECT_TRUE(process_ends_within(pids[1], std::chrono::seconds(20))) << "the worker's own process outlived it";
}

}  // namespace
