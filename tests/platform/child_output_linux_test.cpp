/*
 * Runs small programs as children and reads their output through the stream taken from each child.
 * Every read fills a line and reports an outcome, and is handed a cancel object that another
 * thread can raise. Together the tests cover a full line, the end of the output, a line over the
 * limit and a cancelled read.
 */
#include <gtest/gtest.h>

#include <thread>

#include "lib/platform/os_error.hpp"
#include "lib/platform/process.hpp"

namespace platform = kalvo::platform;

namespace {

platform::ChildOutput output_of(platform::ChildProcess& child) {
    // The input is closed first, so a child that reads its standard input meets the end instead of
    // waiting.
    child.close_input();
    return child.take_output();
}

TEST(ChildOutput, ReadsLineByLineUntilTheEndOrTheLongestLine) {
    auto cancel = platform::make_read_cancel();
    ASSERT_TRUE(cancel) << cancel.error;
    auto child = platform::spawn({"sh", "-c", "printf 'a\\r\\n\\nbc'"}, platform::Search::path);
    ASSERT_TRUE(child) << child.error;
    auto output = output_of(*child);
    const struct {
        platform::LineOutcome outcome;
        std::string line;
    } expected[] = {
        {platform::LineOutcome::line, "a\r\n"},
        {platform::LineOutcome::line, "\n"},
        {platform::LineOutcome::ended, "bc"},  // a last line without its line feed
        {platform::LineOutcome::ended, ""},
    };
    // Reading goes on past the end: "bc" arrives together with the outcome ended, and one more
    // read gives ended again with an empty line.
    for (const auto& e : expected) {
        std::string line;
        EXPECT_EQ(output.read_line(line, 100, *cancel).outcome, e.outcome) << e.line;
        EXPECT_EQ(line, e.line);
    }

    auto chatty = platform::spawn({"sh", "-c", "printf 'abcdefgh\\n'"}, platform::Search::path);
    ASSERT_TRUE(chatty) << chatty.error;
    auto long_output = output_of(*chatty);
    std::string line;
    // Eight letters do not fit the limit of 4, so the read fails with the text of EMSGSIZE instead
    // of handing back a shortened line as a success.
    const auto read = long_output.read_line(line, 4, *cancel);
    EXPECT_EQ(read.outcome, platform::LineOutcome::failed);
    EXPECT_EQ(read.error, platform::os_error_text(EMSGSIZE));
}

TEST(ChildOutput, ACancelEndsAReadThatWouldWaitForever) {
    auto cancel = platform::make_read_cancel();
    ASSERT_TRUE(cancel) << cancel.error;
    auto child = platform::spawn({"sleep", "30"}, platform::Search::path);  // never writes
    ASSERT_TRUE(child) << child.error;
    platform::LineRead read;
    std::thread reader([&, output = output_of(*child)]() mutable {
        std::string line;
        read = output.read_line(line, 100, *cancel);
    });
    // The reader may not have begun to wait yet, so a raise must also end a read that starts after
    // it. The result is looked at only after the join, as the thread writes it.
    cancel->raise();
    reader.join();
    EXPECT_EQ(read.outcome, platform::LineOutcome::cancelled);
}

}  // namespace
