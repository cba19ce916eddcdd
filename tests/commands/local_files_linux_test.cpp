/*
 * Runs the local file commands against real files on Linux: print documents, HTML reports and
 * chosen exports. The fixture points the data and temporary folders into a scratch folder and
 * replaces the opener and the save dialog with recorders whose answers a test sets beforehand.
 * Tests then compare the returned path, the bytes on disk, the permission bits and the exact error
 * text, whose Arabic prefix tells which step failed and whose rest is the system's message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "lib/commands/local_files.hpp"
#include "lib/platform/private_files.hpp"
#include "support/scratch.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Each test gets a new fixture, so the recorded calls and the set answers start empty.
class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = testing::make_scratch_folder();
        // Both variables must be set before a command runs, or its files would land in the real
        // folders of whoever runs the tests.
        env.set("XDG_DATA_HOME", (scratch / "data").string());
        env.set("TMPDIR", (scratch / "tmp").string());
        fs::create_directories(scratch / "tmp");
        app.open_path = [this](const std::string& target) {
            // The target is recorded before the answer is chosen, so a failed opening shows up in
            // `opened` too.
            opened.push_back(target);
            return opener_error ? Result<void>::fail(*opener_error) : Result<void>::ok();
        };
        app.save_dialog = [this](const SaveDialogRequest& request) -> std::optional<std::string> {
            requests.push_back(request);
            return dialog_answer;
        };
    }
    void TearDown() override { fs::remove_all(scratch); }

    fs::path app_folder() const { return scratch / "data" / "om.velmora.morvane"; }
    // No per-user data folder: XDG unset and a home folder that is not absolute.
    void lose_data_folder() {
        env.set("XDG_DATA_HOME", std::nullopt);
        env.set("HOME", "not/absolute");
    }

    fs::path scratch;
    testing::ScopedEnv env;
    AppHandle app;
    std::vector<std::string> opened;
    // Unset means that opening succeeds.
    std::optional<std::string> opener_error;
    std::vector<SaveDialogRequest> requests;
    // Unset stands for a cancelled dialog.
    std::optional<std::string> dialog_answer;
};

// Holds each byte value from 0 to 255 once, so a write that stops at a zero byte or converts line
// ends shows up. The counter is an int because an 8-bit one would wrap to 0 and never reach 256.
std::vector<std::uint8_t> every_byte() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

TEST_F(LocalFiles, WriteTempFileStoresTheBytesInThePrintJobFolder) {
    const auto result = write_temp_file(app, "kalvo_9b1e-77.pdf", every_byte());
    ASSERT_TRUE(static_cast<bool>(result)) << result.error;
    const auto expected = app_folder() / "print-jobs" / "kalvo_9b1e-77.pdf";
    EXPECT_EQ(*result.value, expected.string());
    const auto content = read_file(expected);
    // `content` holds chars, so it is turned into unsigned bytes before the comparison.
    EXPECT_EQ(std::vector<std::uint8_t>(content.begin(), content.end()), every_byte());

    // The same name again replaces the file; an empty list gives an empty file.
    ASSERT_TRUE(static_cast<bool>(write_temp_file(app, "kalvo_9b1e-77.pdf", {})));
    EXPECT_EQ(fs::file_size(expected), 0u);
}

// Separators in the name become underscores, so "../../escape.pdf" turns into one file name,
// ".._.._escape.pdf", and ".." into "document.bin". The parent folder of the returned path shows
// that no name climbed out.
TEST_F(LocalFiles, WriteTempFileNeverLeavesThePrintJobFolder) {
    for (const std::string name : {"../../escape.pdf", "/etc/escape", "..", "a/../../b"}) {
        const auto result = write_temp_file(app, name, {'x'});
        ASSERT_TRUE(static_cast<bool>(result)) << result.error;
        EXPECT_EQ(fs::path(*result.value).parent_path(), app_folder() / "print-jobs") << name;
    }
    EXPECT_FALSE(fs::exists(scratch / "data" / "escape.pdf"));
    EXPECT_TRUE(fs::exists(app_folder() / "print-jobs" / "document.bin"));
}

// A symbolic link under the name is an error here, not something to replace, and its target keeps
// its bytes.
TEST_F(LocalFiles, WriteTempFileRefusesALinkLeftUnderTheName) {
    fs::create_directories(app_folder() / "print-jobs");
    write_file(scratch / "victim", "keep");
    fs::create_symlink(scratch / "victim", app_folder() / "print-jobs" / "job.pdf");
    const auto result = write_temp_file(app, "job.pdf", {'x'});
    EXPECT_EQ(result.error, "تعذر حفظ الملف: Too many levels of symbolic links (os error 40)");
    EXPECT_EQ(read_file(scratch / "victim"), "keep");
}

TEST_F(LocalFiles, WriteTempFileFailures) {
    // Cleaning keeps the length of a name, and 300 bytes are more than the 255 that Linux file
    // systems commonly allow.
    const std::string long_name(300, 'a');
    EXPECT_EQ(write_temp_file(app, long_name, {'x'}).error, "تعذر حفظ الملف: File name too long (os error 36)");

    fs::create_directories(app_folder() / "print-jobs" / "taken.pdf");
    EXPECT_EQ(write_temp_file(app, "taken.pdf", {'x'}).error, "تعذر حفظ الملف: Is a directory (os error 21)");

    // A plain file stands where the data folder should be, so the failure comes while creating the
    // folders and carries the other prefix.
    write_file(scratch / "plain", "");
    env.set("XDG_DATA_HOME", (scratch / "plain").string());
    EXPECT_EQ(write_temp_file(app, "a.pdf", {'x'}).error, "تعذر إنشاء المجلد: Not a directory (os error 20)");
}

// Every folder from the application folder down is the user's own and
// closed to others, and no link stands in for one of them.
TEST_F(LocalFiles, WritesGoThroughPrivateFoldersOnlyAndNeverThroughALink) {
    fs::create_directories(app_folder());
    // The application folder starts with mode 0777. The first write must bring it back to 0700,
    // which the table of modes checks below.
    fs::permissions(app_folder(), fs::perms::all);  // left open by an earlier version, or by someone
    ASSERT_TRUE(static_cast<bool>(write_temp_file(app, "a.pdf", {'x'})));
    const auto report = open_html_report(app, "<p>");
    ASSERT_TRUE(static_cast<bool>(report)) << report.error;
    ASSERT_FALSE(platform::replace_private_file(app_folder() / "updates", ".cookies", "jar"));
    const std::vector<std::pair<fs::path, unsigned>> modes = {
        {app_folder(), 0700}, {app_folder() / "print-jobs", 0700}, {app_folder() / "print-jobs" / "a.pdf", 0600},
        {*report.value, 0600}, {app_folder() / "updates", 0700}, {app_folder() / "updates" / ".cookies", 0600},
    };
    for (const auto& [path, mode] : modes) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, mode) << path;
    }

    // A link to a folder anyone may write, in place of each folder in turn.
    const auto open_folder = scratch / "open";
    const std::string loop = "Too many levels of symbolic links (os error 40)";
    // Each flag says whether that write must fail. A link in place of "updates" stops the jar
    // alone and one in place of "print-jobs" the document alone, but one in place of the
    // application folder stops all three.
    const std::vector<std::tuple<fs::path, bool, bool, bool>> cases = {
        // the folder replaced by a link; the jar, a document, a report refused
        {app_folder() / "updates", true, false, false},
        {app_folder() / "print-jobs", false, true, false},
        {app_folder(), true, true, true},
    };
    for (const auto& [replaced, jar_refused, document_refused, report_refused] : cases) {
        // A new open folder for each round makes the emptiness check below speak for this round
        // alone.
        fs::remove_all(open_folder);
        fs::create_directories(open_folder);
        fs::permissions(open_folder, fs::perms::all);
        // The real folder is moved aside, not deleted, so that later rounds find the same tree
        // with its permissions.
        fs::rename(replaced, scratch / "moved");
        fs::create_directory_symlink(open_folder, replaced);
        // No error becomes an empty text, so one comparison covers both the refused and the
        // accepted case.
        const auto jar = platform::replace_private_file(app_folder() / "updates", ".cookies", "jar");
        EXPECT_EQ(jar ? jar->text : "", jar_refused ? loop : "") << replaced;
        EXPECT_EQ(write_temp_file(app, "b.pdf", {'x'}).error, document_refused ? "تعذر إنشاء المجلد: " + loop : "")
            << replaced;
        const auto again = open_html_report(app, "<p>");
        EXPECT_EQ(again.error, report_refused ? "تعذر إنشاء المجلد: " + loop : "") << replaced;
        // A refusal must come before the first byte: even a leftover part file in the open folder
        // fails the test.
        EXPECT_TRUE(fs::is_empty(open_folder)) << replaced;
        // This removes the link itself, not the folder it leads to. It has to go first, because a
        // folder cannot be renamed onto a link.
        fs::remove(replaced);
        fs::rename(scratch / "moved", replaced);
    }
}

TEST_F(LocalFiles, WritesKilledMidwayInEarlierRunsAreClearedAtStart) {
    // A child that ends at once supplies the id of a process that is gone. `_exit` keeps it from
    // running the parent's exit handlers or flushing copied output buffers.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child still holds its id and would look alive.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string left = ".kalvo-" + std::to_string(ended) + ".part";
    // The part file of the running process may still be in use, so the clean-up must leave it.
    const std::string own = ".kalvo-" + std::to_string(::getpid()) + ".part";
    // The clean-up has to reach all three folders; each gets one file of either kind.
    const std::vector<fs::path> folders = {app_folder(), app_folder() / "print-jobs", app_folder() / "updates"};
    for (const auto& folder : folders) {
        fs::create_directories(folder);
        write_file(folder / left, "half a document");
        write_file(folder / own, "being written");
    }
    remove_unfinished_writes();
    for (const auto& folder : folders) {
        EXPECT_FALSE(fs::exists(folder / left)) << folder;
        EXPECT_TRUE(fs::exists(folder / own)) << folder;
    }
}

// With no data folder, documents go to "print-jobs" directly below the temporary folder and
// reports into the temporary folder itself, with no application folder in between.
TEST_F(LocalFiles, WithoutADataFolderTheTemporaryFolderIsUsedItself) {
    lose_data_folder();
    const auto document = write_temp_file(app, "a.pdf", {'x'});
    ASSERT_TRUE(static_cast<bool>(document)) << document.error;
    EXPECT_EQ(*document.value, (scratch / "tmp" / "print-jobs" / "a.pdf").string());

    const auto report = open_html_report(app, "<html></html>");
    ASSERT_TRUE(static_cast<bool>(report)) << report.error;
    EXPECT_EQ(fs::path(*report.value).parent_path(), scratch / "tmp");
}

TEST_F(LocalFiles, OpenHtmlReportWritesTheTextAndOpensIt) {
    // The byte order mark, the CRLF and the Arabic text must come back byte for byte.
    const std::string html = "\xEF\xBB\xBF<html>\r\nتقرير</html>";
    // Taken before the call, so the seconds in the report's name can be equal or later but not
    // earlier.
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const auto result = open_html_report(app, html);
    ASSERT_TRUE(static_cast<bool>(result)) << result.error;
    const auto name = fs::path(*result.value).filename().string();
    ASSERT_EQ(fs::path(*result.value).parent_path(), app_folder());
    ASSERT_TRUE(name.starts_with("nadr-report-") && name.ends_with(".html")) << name;
    // "nadr-report-" has 12 characters. `stoll` reads the digits after it and stops at the first
    // other character.
    EXPECT_GE(std::stoll(name.substr(12)), before);
    EXPECT_EQ(read_file(*result.value), html);
    EXPECT_EQ(opened, std::vector<std::string>{*result.value});
}

// Within one second both reports start from the same name, so the second needs another one. If the
// clock ticks in between, the names differ anyway and the test still holds.
TEST_F(LocalFiles, OpenHtmlReportTwiceInOneSecondKeepsBothReports) {
    const auto first = open_html_report(app, "first");
    const auto second = open_html_report(app, "second");
    ASSERT_TRUE(static_cast<bool>(first) && static_cast<bool>(second));
    EXPECT_NE(*first.value, *second.value);
    EXPECT_EQ(read_file(*first.value), "first");
    EXPECT_EQ(read_file(*second.value), "second");
    EXPECT_EQ(opened, (std::vector<std::string>{*first.value, *second.value}));
}

TEST_F(LocalFiles, OpenHtmlReportFailures) {
    opener_error = "no handler for text/html";
    const auto unopened = open_html_report(app, "<p>");
    EXPECT_EQ(unopened.error, "تعذر فتح التقرير: no handler for text/html");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(read_file(opened[0]), "<p>");  // the report stays

    // Block the names of the next few seconds with folders.
    fs::remove(opened[0]);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Five names are blocked because the clock may move on before the call: at `now` + 1 the
    // report still meets a folder.
    for (long long s = now; s < now + 5; ++s) {
        fs::create_directories(app_folder() / ("nadr-report-" + std::to_string(s) + ".html"));
    }
    // A folder under the name ends the attempt with an error; it does not lead to a numbered name
    // as an earlier report does.
    EXPECT_EQ(open_html_report(app, "<p>").error, "تعذر كتابة التقرير: Is a directory (os error 21)");

    write_file(scratch / "plain", "");
    env.set("XDG_DATA_HOME", (scratch / "plain").string());
    EXPECT_EQ(open_html_report(app, "<p>").error, "تعذر إنشاء المجلد: Not a directory (os error 20)");
    // Still one entry, from the first call: the two failed writes never reached the opener.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(LocalFiles, SaveExportFileWritesWhereTheOperatorChose) {
    dialog_answer = (scratch / "orders.csv").string();
    // The older text is longer than nothing but must not linger: the file has to equal the new CSV
    // exactly, so leftover bytes would fail the comparison.
    write_file(*dialog_answer, "older and longer content");
    const std::string csv = "\xEF\xBB\xBFid,name\r\n1,أحمد\r\n";
    const auto result = save_export_file(app, "orders-2024.csv", csv, "Excel CSV", {"csv"});
    ASSERT_TRUE(static_cast<bool>(result)) << result.error;
    EXPECT_EQ(*result.value, dialog_answer);
    EXPECT_EQ(read_file(*dialog_answer), csv);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].default_name, "orders-2024.csv");
    EXPECT_EQ(requests[0].filter_name, "Excel CSV");
    EXPECT_EQ(requests[0].extensions, std::vector<std::string>{"csv"});
}

TEST_F(LocalFiles, SaveExportFileCancelAndFailure) {
    // Cancelling is a success with an empty inner value, so callers must test the result first and
    // then the path inside it.
    const auto cancelled = save_export_file(app, "a.csv", "x", "CSV", {});
    ASSERT_TRUE(static_cast<bool>(cancelled));
    EXPECT_EQ(*cancelled.value, std::nullopt);
    EXPECT_TRUE(fs::is_empty(scratch / "tmp"));

    dialog_answer = scratch.string();
    EXPECT_EQ(save_export_file(app, "a.csv", "x", "CSV", {"csv"}).error,
              "تعذر حفظ الملف: Is a directory (os error 21)");
    // The missing parent folder is not created for an export; the system's error comes back
    // instead.
    dialog_answer = (scratch / "missing" / "a.csv").string();
    EXPECT_EQ(save_export_file(app, "a.csv", "x", "CSV", {"csv"}).error,
              "تعذر حفظ الملف: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kalvo
