// The program's own folders against a hostile user of the same machine, on
// Windows: the same cases as on Linux (hostile_names_linux_test.cpp) for the
// walk checks, the private reads, the removal of leftover part files and the
// one part file per process.
//
// A link in a folder's place is a reparse point. Where this process may make
// one (Windows with symbolic links allowed) the test makes its own; Wine makes
// none itself but shows a Unix link to a folder as one, so the suite that runs
// these tests under Wine hands over such a link in KALVO_TEST_FOLDER_LINK
// (and its empty target folder in KALVO_TEST_FOLDER_LINK_TARGET).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/platform/private_files.hpp"
#include "lib/platform/windows/code_text.hpp"
#include "../commands/support/scratch.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using platform::windows::code_text;
using testing::read_file;
using testing::write_file;

struct HostileScratch {
    fs::path root = testing::make_scratch_folder();
    ~HostileScratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bool is_reparse_point(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link to a folder and the folder it leads to, or none where none can be had.
struct FolderLink {
    fs::path link;
    fs::path target;
};

std::optional<FolderLink> folder_link(const fs::path& scratch) {
    const auto target = scratch / "elsewhere";
    const auto link = scratch / "linked";
    fs::create_directories(target);
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        is_reparse_point(link))
        return FolderLink{link, target};
    ::RemoveDirectoryW(link.c_str());
    const char* given = std::getenv("KALVO_TEST_FOLDER_LINK");
    const char* given_target = std::getenv("KALVO_TEST_FOLDER_LINK_TARGET");
    if (!given || !given_target || !is_reparse_point(given)) return std::nullopt;
    return FolderLink{given, given_target};
}

// A process that ran and has ended: its number no longer runs.
DWORD ended_process() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring command = L"cmd.exe /c exit 0";
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &process))
        return 0;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return process.dwProcessId;
}

// A process that still runs until it is stopped: a command prompt waiting for a command that never comes.
struct RunningProcess {
    PROCESS_INFORMATION process{};
    HANDLE input_write = nullptr;
    RunningProcess() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE input_read = nullptr;
        if (!::CreatePipe(&input_read, &input_write, &inherit, 0)) return;
        ::SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input_read;
        std::wstring command = L"cmd.exe /q";
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                         &process);
        ::CloseHandle(input_read);
    }
    bool runs() const { return process.hProcess && ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
    ~RunningProcess() {
        if (process.hProcess) {
            ::TerminateProcess(process.hProcess, 0);
            ::WaitForSingleObject(process.hProcess, INFINITE);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        if (input_write) ::CloseHandle(input_write);
    }
};

std::string part_of(unsigned long pid) { return ".kalvo-" + std::to_string(pid) + ".part"; }

std::size_t entries_in(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsHostileNames, ThePrivateFolderIsNeitherFollowedNorWrittenThrough) {
    HostileScratch s;
    const auto folder = s.root / "print-jobs";
    // A hard link planted under the name is replaced, its other name keeps its bytes.
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "old"));
    write_file(s.root / "victim", "keep");
    fs::remove(folder / "job.pdf");
    ASSERT_TRUE(::CreateHardLinkW((folder / "job.pdf").c_str(), (s.root / "victim").c_str(), nullptr));
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "new"));
    EXPECT_EQ(read_file(s.root / "victim"), "keep");
    EXPECT_EQ(read_file(folder / "job.pdf"), "new");
    EXPECT_EQ(entries_in(folder), 1u) << "no part file is left";

    // Something that is not a folder in the folder's place refuses the write.
    write_file(s.root / "plain", "x");
    auto error = platform::replace_private_file(s.root / "plain", "job.pdf", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, platform::PrivateWriteError::folder);
    EXPECT_EQ(error->text, code_text(ERROR_DIRECTORY));
    EXPECT_EQ(platform::make_private_folder(s.root / "plain").error, code_text(ERROR_DIRECTORY));
    EXPECT_EQ(read_file(s.root / "plain"), "x");

    // A folder that is a link to another is refused before anything is written.
    const auto link = folder_link(s.root);
    if (!link) GTEST_SKIP() << "no link to a folder can be made here";
    error = platform::replace_private_file(link->link, "job.pdf", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, platform::PrivateWriteError::folder);
    EXPECT_EQ(error->text, code_text(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_EQ(platform::make_private_folder(link->link).error, code_text(ERROR_CANT_RESOLVE_FILENAME));
    const auto report = platform::write_new_file(link->link, "nadr-report-1", ".html", "x");
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error, code_text(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_TRUE(fs::is_empty(link->target));
}

TEST(WindowsHostileNames, ANewFileNeverReplacesAnEarlierOne) {
    HostileScratch s;
    auto first = platform::write_new_file(s.root, "nadr-report-7", ".html", "first");
    auto second = platform::write_new_file(s.root, "nadr-report-7", ".html", "second");
    ASSERT_TRUE(first) << first.error;
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(*first, s.root / "nadr-report-7.html");
    EXPECT_EQ(*second, s.root / "nadr-report-7-2.html");
    EXPECT_EQ(read_file(*first), "first");
    EXPECT_EQ(read_file(*second), "second");
    // A folder under the name is no earlier report: that is a failure.
    fs::create_directories(s.root / "nadr-report-8.html");
    const auto refused = platform::write_new_file(s.root, "nadr-report-8", ".html", "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error, testing::system::is_a_folder_text());
}

TEST(WindowsHostileNames, PartFilesOfEndedRunsAreRemovedAndNothingElse) {
    HostileScratch s;
    // the running one first: a number is free for another process only once its own has ended
    RunningProcess running;
    ASSERT_TRUE(running.runs());
    const DWORD ended = ended_process();
    ASSERT_NE(ended, 0u);
    const std::vector<std::pair<std::string, bool>> cases = {
        // name, removed
        {part_of(ended), true},
        {part_of(::GetCurrentProcessId()), false},  // this run's own write
        {part_of(running.process.dwProcessId), false},  // another process that still runs
        {".kalvo-.part", false},
        {".kalvo-12ab.part", false},
        {".kalvo-99999999999.part", false},
        {part_of(ended) + ".keep", false},
        {"kalvo-" + std::to_string(ended) + ".part", false},
        {"job.pdf", false},
    };
    for (const auto& [name, removed] : cases) write_file(s.root / name, "x");
    platform::remove_leftover_parts(s.root);
    ASSERT_TRUE(running.runs());
    for (const auto& [name, removed] : cases) EXPECT_EQ(fs::exists(s.root / name), !removed) << name;
    // a folder named like a part file is not a part file
    fs::create_directories(s.root / part_of(ended));
    platform::remove_leftover_parts(s.root);
    EXPECT_TRUE(fs::is_directory(s.root / part_of(ended)));
    platform::remove_leftover_parts(s.root / "missing");  // no folder: nothing to do

    // Through a link in the folder's place nothing is removed.
    const auto link = folder_link(s.root);
    if (!link) GTEST_SKIP() << "no link to a folder can be made here";
    write_file(link->target / part_of(ended), "x");
    platform::remove_leftover_parts(link->link);
    EXPECT_TRUE(fs::exists(link->target / part_of(ended)));
    fs::remove(link->target / part_of(ended));
}

TEST(WindowsHostileNames, AFileIsReadOnlyWhenItIsAPlainFileOfThisUser) {
    HostileScratch s;
    write_file(s.root / "jar", "cookies");
    fs::create_directories(s.root / "folder");
    EXPECT_EQ(platform::read_private_file(s.root, "jar", 100), "cookies");
    EXPECT_EQ(platform::read_private_file(s.root, "jar", 3), std::nullopt) << "too large";
    EXPECT_EQ(platform::read_private_file(s.root, "folder", 100), std::nullopt);
    EXPECT_EQ(platform::read_private_file(s.root, "missing", 100), std::nullopt);
    write_file(s.root / "plain", "x");
    EXPECT_EQ(platform::read_private_file(s.root / "plain", "jar", 100), std::nullopt) << "a file in the folder's place";

    const auto link = folder_link(s.root);
    if (!link) GTEST_SKIP() << "no link to a folder can be made here";
    write_file(link->target / "jar", "planted");
    EXPECT_EQ(platform::read_private_file(link->link, "jar", 100), std::nullopt);
    fs::remove(link->target / "jar");
}

// The part file's name is one per process: writers on several threads at
// once wait for one another, and every write lands whole.
TEST(WindowsHostileNames, WritersOnSeveralThreadsShareThePartFileInTurn) {
    HostileScratch s;
    constexpr int kThreads = 6;
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::string bytes(1000 + t, static_cast<char>('a' + t));
                if (platform::replace_private_file(s.root, "file-" + std::to_string(t), bytes)) failures += 1;
            }
        });
    }
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(read_file(s.root / ("file-" + std::to_string(t))), std::string(1000 + t, static_cast<char>('a' + t)));
    EXPECT_EQ(entries_in(s.root), static_cast<std::size_t>(kThreads)) << "no part file is left";
}

}  // namespace
}  // namespace kalvo
