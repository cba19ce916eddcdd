// The program's own folders against a hostile user of the same machine.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "lib/platform/private_files.hpp"

namespace fs = std::filesystem;
using namespace kalvo;

namespace {

// The process id in the name keeps test processes running at once apart. A folder left by an
// earlier process with the same id is cleared first, and the destructor cleans up even when an
// ASSERT leaves the test early.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("kalvo-hostile-" + std::to_string(::getpid()));
    Scratch() {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Scratch() { fs::remove_all(root); }
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next line looks at them.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(HostileNames, ThePrivateFolderIsNeitherFollowedNorWrittenThrough) {
    Scratch s;
    const auto folder = s.root / "print-jobs";
    // A hard link planted under the name is replaced, its other name keeps its bytes.
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "old"));
    write_file(s.root / "victim", "keep");
    fs::remove(folder / "job.pdf");
    fs::create_hard_link(s.root / "victim", folder / "job.pdf");
    // The call answers with an error or with nothing, so ASSERT_FALSE means the write succeeded.
    // Writing into the existing file would change "victim" as well, since both names lead to the
    // same file.
    ASSERT_FALSE(platform::replace_private_file(folder, "job.pdf", "new"));
    EXPECT_EQ(read_file(s.root / "victim"), "keep");
    EXPECT_EQ(read_file(folder / "job.pdf"), "new");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "job.pdf").c_str(), &info), 0);
    // The mask drops the file-type bits that `st_mode` also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no part file is left";

    // A folder that is a link to another is refused before anything is written.
    const auto elsewhere = s.root / "elsewhere";
    fs::create_directories(elsewhere);
    const auto linked = s.root / "linked-jobs";
    fs::create_directory_symlink(elsewhere, linked);
    auto error = platform::replace_private_file(linked, "job.pdf", "x");
    ASSERT_TRUE(error);
    // The stage tells a refused folder from a failed file write.
    EXPECT_EQ(error->stage, platform::PrivateWriteError::folder);
    EXPECT_EQ(error->text, "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A taken name gets a number before the extension: the second report becomes
// "nadr-report-7-2.html", and the first keeps its text.
TEST(HostileNames, ANewFileNeverReplacesAnEarlierOne) {
    Scratch s;
    auto first = platform::write_new_file(s.root, "nadr-report-7", ".html", "first");
    auto second = platform::write_new_file(s.root, "nadr-report-7", ".html", "second");
    ASSERT_TRUE(std::holds_alternative<fs::path>(first));
    ASSERT_TRUE(std::holds_alternative<fs::path>(second));
    EXPECT_EQ(std::get<fs::path>(first), s.root / "nadr-report-7.html");
    EXPECT_EQ(std::get<fs::path>(second), s.root / "nadr-report-7-2.html");
    EXPECT_EQ(read_file(std::get<fs::path>(first)), "first");
    EXPECT_EQ(read_file(std::get<fs::path>(second)), "second");
    // A link under the name is no file to write through either.
    write_file(s.root / "victim", "keep");
    // The link counts as a taken name. Following it would put "third" into "victim", so the write
    // must move on to the "-2" name.
    fs::create_symlink(s.root / "victim", s.root / "nadr-report-8.html");
    auto third = platform::write_new_file(s.root, "nadr-report-8", ".html", "third");
    ASSERT_TRUE(std::holds_alternative<fs::path>(third));
    EXPECT_EQ(std::get<fs::path>(third), s.root / "nadr-report-8-2.html");
    EXPECT_EQ(read_file(s.root / "victim"), "keep");
}
