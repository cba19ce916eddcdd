#include <chrono>

#include "lib/commands/local_files.hpp"
#include "lib/platform/files.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo {
namespace {

std::string report_file_name() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return "nadr-report-" + std::to_string(seconds < 0 ? 0 : seconds) + ".html";
}

}  // namespace

json::Result<std::string> open_html_report(const AppHandle& app, const std::string& contents) {
    using Result = json::Result<std::string>;
    const auto folder = platform::application_folder();
    if (auto error = platform::create_folders(folder)) return Result::fail("تعذر إنشاء المجلد: " + *error);

    const auto file = folder / report_file_name();
    if (auto error = platform::write_whole_file(file, contents, platform::Links::refuse)) {
        return Result::fail("تعذر كتابة التقرير: " + *error);
    }
    const auto path = platform::path_text(file);
    if (!app.open_path) return Result::fail("تعذر فتح التقرير: no program to open files with");
    if (auto error = app.open_path(path)) return Result::fail("تعذر فتح التقرير: " + *error);
    return Result::ok(path);
}

}  // namespace kalvo
