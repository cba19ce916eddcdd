// The program's own folders against a hostile user of the same machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/platform/private_files.hpp"

namespace fs = std::filesystem;
using namespace kalvo;

namespace {

// A scratch folder named by this process's number, so that test programs running at the same time
// do not share one. It is emptied first, because an earlier run with the same number may have left
// its files, and the destructor also removes it when a failed ASSERT returns early.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("kalvo-hostile-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() { fs::remove_all(root); }
};

// A file that cannot be opened reads as empty text, so a comparison with the expected bytes fails
// instead of throwing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the next line runs.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(HostileNames, ThePrivateFolderIsNeitherFollowedNorWrittenThrough) {
    Scratch s;
    const auto folder = s.root / "print-jobs";
    // A hard link planted under the name is replaced, its other name keeps its bytes.
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "old"));
    write_file(s.root / "victim", "keep");
    // The name has to be free, as a hard link cannot be made over an existing file. Both names
    // then share one file, and writing into it in place would change the victim too.
    fs::remove(folder / "job.pdf");
    fs::create_hard_link(s.root / "victim", folder / "job.pdf");
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "new"));
    EXPECT_EQ(read_file(s.root / "victim"), "keep");
    EXPECT_EQ(read_file(folder / "job.pdf"), "new");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "job.pdf").c_str(), &info), 0);
    // The mask keeps the nine permission bits: read and write for the owner alone on the file, and
    // the owner's full access alone on the folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no part file is left";

    // A folder that is a link to another is refused before anything is written.
    const auto elsewhere = s.root / "elsewhere";
    // The target is a real, empty folder, so a write that followed the link would succeed and
    // leave a file here for the last check to find.
    fs::create_directories(elsewhere);
    const auto linked = s.root / "linked-jobs";
    fs::create_directory_symlink(elsewhere, linked);
    auto error = platform::replace_private_file(linked, "job.pdf", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage, platform::PrivateWriteError::folder);
    EXPECT_EQ(error->text, "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(HostileNames, ANewFileNeverReplacesAnEarlierOne) {
    Scratch s;
    auto first = platform::write_new_file(s.root, "nadr-report-7", ".html", "first");
    auto second = platform::write_new_file(s.root, "nadr-report-7", ".html", "second");
    ASSERT_TRUE(first) << first.error;
    ASSERT_TRUE(second) << second.error;
    // The first write gets the plain name. The second finds it taken and counts from 2, which
    // gives nadr-report-7-2.html.
    EXPECT_EQ(*first, s.root / "nadr-report-7.html");
    EXPECT_EQ(*second, s.root / "nadr-report-7-2.html");
    EXPECT_EQ(read_file(*first), "first");
    EXPECT_EQ(read_file(*second), "second");
    // A link under the name is no file to write through either.
    write_file(s.root / "victim", "keep");
    // The link itself makes the name count as taken, so the third text goes to the -2 name and the
    // link's target keeps its bytes.
    fs::create_symlink(s.root / "victim", s.root / "nadr-report-8.html");
    auto third = platform::write_new_file(s.root, "nadr-report-8", ".html", "third");
    ASSERT_TRUE(third) << third.error;
    EXPECT_EQ(*third, s.root / "nadr-report-8-2.html");
    EXPECT_EQ(read_file(s.root / "victim"), "keep");
}

TEST(HostileNames, PartFilesOfEndedRunsAreRemovedAndNothingElse) {
    Scratch s;
    // A process that has ended: its number no longer runs.
    const pid_t ended = ::fork();
    // _exit leaves at once, without running the exit handlers or flushing the buffers that the
    // child copied from the test program.
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    // The child has to be reaped before its number is used: until then it is a zombie, and its
    // number still looks taken.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto part = [](long pid) { return ".kalvo-" + std::to_string(pid) + ".part"; };
    const std::vector<std::pair<std::string, bool>> cases = {
        // name, removed
        {part(ended), true},
        {part(::getpid()), false},   // this run's own write
        {part(::getppid()), false},  // another process that still runs
        {".kalvo-.part", false},
        {".kalvo-12ab.part", false},
        {".kalvo-" + std::to_string(ended) + ".part.keep", false},
        {"kalvo-" + std::to_string(ended) + ".part", false},
        {"job.pdf", false},
    };
    for (const auto& [name, removed] : cases) write_file(s.root / name, "x");
    // One sweep meets all the names together. Only the exact pattern with the number of an ended
    // process may go; a missing number, letters in it, or text before or after the pattern keeps
    // the file.
    platform::remove_leftover_parts(s.root);
    for (const auto& [name, removed] : cases) EXPECT_EQ(fs::exists(s.root / name), !removed) << name;

    // Through a link in the folder's place nothing is removed.
    write_file(s.root / part(ended), "x");
    // The link lies beside the scratch folder, not in it, so the destructor would not remove it
    // and the test does so itself.
    fs::create_directory_symlink(s.root, s.root.string() + "-link");
    platform::remove_leftover_parts(s.root.string() + "-link");
    EXPECT_TRUE(fs::exists(s.root / part(ended)));
    fs::remove(s.root.string() + "-link");
    platform::remove_leftover_parts(s.root / "missing");  // no folder: nothing to do
}

TEST(HostileNames, AFileIsReadOnlyWhenItIsAPlainFileOfThisUser) {
    Scratch s;
    write_file(s.root / "jar", "cookies");
    write_file(s.root / "victim", "planted");
    fs::create_symlink(s.root / "victim", s.root / "linked");
    fs::create_directories(s.root / "folder");
    EXPECT_EQ(platform::read_private_file(s.root, "jar", 100), "cookies");
    // "cookies" has 7 bytes. Over a limit of 3 the result is empty, not the first three bytes.
    EXPECT_EQ(platform::read_private_file(s.root, "jar", 3), std::nullopt) << "too large";
    EXPECT_EQ(platform::read_private_file(s.root, "linked", 100), std::nullopt);
    EXPECT_EQ(platform::read_private_file(s.root, "folder", 100), std::nullopt);
    EXPECT_EQ(platform::read_private_file(s.root, "missing", 100), std::nullopt);
    fs::create_directory_symlink(s.root, s.root.string() + "-link");
    // The jar itself is a plain file that was read above, so the link in the folder's place is the
    // sole reason for the refusal.
    EXPECT_EQ(platform::read_private_file(s.root.string() + "-link", "jar", 100), std::nullopt);
    fs::remove(s.root.string() + "-link");
}
