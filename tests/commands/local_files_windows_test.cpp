// The local file commands on Windows: files land under the local
// application-data known folder, paths are joined with backslashes, names
// travel as UTF-16, and no name the page sends opens a device.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "lib/commands/local_files.hpp"
#include "lib/platform/folders.hpp"
#include "support/scratch.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The known folder as the system names it, asked for here on its own.
std::wstring local_app_data() {
    // The string belongs to the caller and must be released with `CoTaskMemFree`, which accepts
    // null. It is copied into `folder` before that, since the pointer is dead afterwards.
    PWSTR known = nullptr;
    EXPECT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)));
    std::wstring folder = known != nullptr ? known : L"";
    ::CoTaskMemFree(known);
    return folder;
}

// Like a real run, these tests write below the user's known folder, not below `scratch`; that is
// why `SetUp` may skip them.
class WindowsLocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = testing::make_scratch_folder();
        app_folder = std::make_unique<testing::ScratchAppFolder>(env, scratch);
        // Skipping here leaves out the test body, but `TearDown` still runs, so it has to cope
        // with a folder that was not usable.
        if (!app_folder->usable) GTEST_SKIP() << "needs a throwaway profile";
        app.open_path = [this](const std::string& target) {
            opened.push_back(target);
            return Result<void>::ok();
        };
        app.save_dialog = [this](const SaveDialogRequest&) -> std::optional<std::string> { return dialog_answer; };
    }
    void TearDown() override {
        // The helper was built on `scratch`, so it goes before the folder is deleted.
        app_folder.reset();
        fs::remove_all(scratch);
    }

    // Built from the system's own answer and a literal backslash, so a path joined with a forward
    // slash fails the comparison.
    std::string expected_folder() const {
        return platform::path_text(local_app_data()) + "\\om.velmora.morvane";
    }

    fs::path scratch;
    testing::ScopedEnv env;
    std::unique_ptr<testing::ScratchAppFolder> app_folder;
    AppHandle app;
    std::vector<std::string> opened;
    std::optional<std::string> dialog_answer;
};

TEST_F(WindowsLocalFiles, DocumentsAndReportsLandUnderTheLocalApplicationFolder) {
    const auto document = write_temp_file(app, "kalvo_9b1e-77.pdf", {'%', 'P', 'D', 'F'});
    ASSERT_TRUE(static_cast<bool>(document)) << document.error;
    EXPECT_EQ(*document.value, expected_folder() + "\\print-jobs\\kalvo_9b1e-77.pdf");
    EXPECT_EQ(read_file(platform::path_from_text(*document.value)), "%PDF");

    const auto report = open_html_report(app, "<html>\xD8\xAA</html>");
    ASSERT_TRUE(static_cast<bool>(report)) << report.error;
    const std::string prefix = expected_folder() + "\\nadr-report-";
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    EXPECT_EQ(report.value->rfind(prefix, 0), 0u) << *report.value;
    EXPECT_TRUE(report.value->ends_with(".html")) << *report.value;
    EXPECT_EQ(read_file(platform::path_from_text(*report.value)), "<html>\xD8\xAA</html>");
    EXPECT_EQ(opened, std::vector<std::string>{*report.value});
}

// Opening such a name as it stands can reach a device: a write to NUL succeeds and stores nothing.
// A good result is therefore not enough, and the test also asks for a regular file and reads the
// two bytes back.
TEST_F(WindowsLocalFiles, NamesKeptForDevicesAreWrittenAsFiles) {
    for (const std::string name : {"CON", "con.pdf", "NUL", "nul.tar.gz", "AUX", "PRN.txt", "COM1", "com9.pdf",
                                   "LPT1", "Lpt9.pdf"}) {
        const auto result = write_temp_file(app, name, {'x', 'y'});
        ASSERT_TRUE(static_cast<bool>(result)) << name << ": " << result.error;
        const fs::path written = platform::path_from_text(*result.value);
        EXPECT_EQ(written.parent_path(), app_folder->path / "print-jobs") << name;
        EXPECT_TRUE(fs::is_regular_file(written)) << name << " -> " << *result.value;
        EXPECT_EQ(read_file(written), "xy") << name;
    }
}

TEST_F(WindowsLocalFiles, FailuresCarryTheSystemText) {
    fs::create_directories(app_folder->path / "print-jobs" / "taken.pdf");
    EXPECT_EQ(write_temp_file(app, "taken.pdf", {'x'}).error, "تعذر حفظ الملف: " + testing::system::is_a_folder_text());

    // Only the shape of this text is checked, the prefix, "(os error " and the closing bracket, so
    // the test does not depend on the system's wording or number.
    const auto long_name = write_temp_file(app, std::string(300, 'a'), {'x'});
    EXPECT_EQ(long_name.error.rfind("تعذر حفظ الملف: ", 0), 0u) << long_name.error;
    EXPECT_TRUE(long_name.error.ends_with(")")) << long_name.error;
    EXPECT_NE(long_name.error.find(" (os error "), std::string::npos) << long_name.error;

    // The folder "missing" does not exist, so the write fails after the dialog has already given
    // its answer.
    dialog_answer = platform::path_text(scratch / "missing" / "a.csv");
    EXPECT_EQ(save_export_file(app, "a.csv", "x", "CSV", {"csv"}).error,
              "تعذر حفظ الملف: " + testing::system::no_such_folder_text());
}

TEST_F(WindowsLocalFiles, ArabicNamesReachTheFileSystemAsUtf16) {
    // The name is spelled in UTF-8 bytes here and in UTF-16 units below: D8 AA and 062A are the
    // same letter.
    dialog_answer = platform::path_text(scratch) + "\\\xD8\xAA\xD9\x82\xD8\xB1\xD9\x8A\xD8\xB1.csv";  // تقرير.csv
    const auto saved = save_export_file(app, "x.csv", "a,b\r\n", "CSV", {"csv"});
    ASSERT_TRUE(static_cast<bool>(saved)) << saved.error;
    EXPECT_EQ(*saved.value, dialog_answer);
    const std::wstring wide = scratch.native() + L"\\\u062A\u0642\u0631\u064A\u0631.csv";
    // The wide system call looks the file up without the program's own conversion. Had the bytes
    // been read in a legacy code page, the file would carry another name and not be found.
    EXPECT_NE(::GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(read_file(fs::path(wide)), "a,b\r\n");
}

}  // namespace
}  // namespace kalvo
