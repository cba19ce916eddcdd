/*
 * Starts real programs and checks what is reported about them: output, exit code, error text and
 * deadline. It then checks which processes are left once a child has ended or its owner is gone.
 * Those tests keep the bare process number and ask the system about it, as the child object no
 * longer exists or never knew the process.
 */
#include "lib/platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <thread>

#include "lib/platform/os_error.hpp"

namespace platform = kalvo::platform;

namespace {

// Turns a time span into a point in time on the clock the process functions use, counted from the
// call.
platform::Deadline in(std::chrono::milliseconds ms) { return platform::Clock::now() + ms; }

// Whether `pid` still runs: not gone and not a zombie waiting to be reaped.
bool runs(int pid) {
    // Once the process is gone its file cannot be opened, so no line is read and the answer is
    // false.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program's name stands in parentheses and may hold spaces or parentheses itself, so the
    // search runs from the end. In "12 (sleep) S 1" the state letter S is two places after the
    // last parenthesis.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(Process, RunsAndCapturesOrGivesTheSystemText) {
    auto ok = platform::run_and_capture({"sh", "-c", "printf 'a\\nb'; echo err >&2; exit 3"}, in(std::chrono::seconds(10)));
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok->output, "a\nb");  // standard error is not captured
    EXPECT_EQ(ok->exit_code, 3);

    auto missing = platform::run_and_capture({"kalvo-no-such-program"}, in(std::chrono::seconds(10)));
    EXPECT_EQ(missing.error, "No such file or directory (os error 2)");
    // Without a search "sh" is taken as a path as it stands, so it fails like a missing program.
    auto not_searched = platform::run_and_capture({"sh", "-c", "true"}, in(std::chrono::seconds(10)), platform::Search::none);
    EXPECT_EQ(not_searched.error, "No such file or directory (os error 2)");

    auto slow = platform::run_and_capture({"sleep", "30"}, in(std::chrono::milliseconds(100)));
    EXPECT_EQ(slow.error, platform::os_error_text(ETIMEDOUT));
}

TEST(Process, DroppingARunningChildKillsAndReapsIt) {
    int pid = -1;
    {
        auto child = platform::spawn({"sleep", "30"}, platform::Search::path);
        ASSERT_TRUE(child) << child.error;
        pid = child->pid();
        EXPECT_EQ(child->wait_until(in(std::chrono::milliseconds(20))).outcome, platform::WaitOutcome::still_running);
        // Ownership goes over with the move: the old object no longer counts as running, and the
        // child ends when `moved` leaves this block.
        platform::ChildProcess moved = std::move(*child);
        EXPECT_FALSE(child->running());
        EXPECT_TRUE(moved.running());
    }
    // Signal 0 sends nothing and only asks whether the number exists. A zombie would still answer,
    // so the failure shows that the child was reaped as well.
    EXPECT_NE(::kill(pid, 0), 0);  // neither running nor a zombie
}

// A child that leaves a process running behind it when it exits: what it
// started is ended with it by default, and left alone when asked.
TEST(Process, WhatAChildLeftRunningEndsWithItUnlessKept) {
    for (const auto strays : {platform::Strays::end, platform::Strays::keep}) {
        // The shell prints the number of its background process and exits. The sleep writes to
        // /dev/null, so it does not hold the captured output open.
        auto child = platform::spawn({"sh", "-c", "sleep 60 >/dev/null & echo $!"}, platform::Search::path, strays);
        ASSERT_TRUE(child) << child.error;
        auto ran = platform::capture_until_exit(*child, in(std::chrono::seconds(60)));
        ASSERT_TRUE(ran) << ran.error;
        const int stray = std::stoi(ran->output);
        if (strays == platform::Strays::keep) {
            EXPECT_TRUE(runs(stray)) << "a kept stray was ended";
            ::kill(stray, SIGKILL);
            continue;
        }
        // The stray is the shell's child and not this program's, so it cannot simply be waited
        // for; its state is polled until a deadline.
        const auto deadline = in(std::chrono::seconds(30));
        while (runs(stray) && platform::Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(runs(stray)) << "the stray outlived its child";
    }
}

TEST(Process, ChildSeesOnlyItsThreeStandardDescriptors) {
    auto r = platform::run_and_capture({"sh", "-c", "ls /proc/self/fd"}, in(std::chrono::seconds(10)));
    ASSERT_TRUE(r) << r.error;
    // 0, 1, 2 and the descriptor ls opens to list the folder.
    EXPECT_EQ(r->output, "0\n1\n2\n3\n");
}

}  // namespace
