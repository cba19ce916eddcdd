#include <chrono>

#include "lib/commands/local_files.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo {
namespace {

// The name's stem; a second report of the same second gets a suffix, so it
// never replaces the first before that one is opened.
std::string report_file_stem() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return "nadr-report-" + std::to_string(seconds < 0 ? 0 : seconds);
}

}  // namespace

Result<std::string> open_html_report(const AppHandle& app, const std::string& contents) {
    using Result = Result<std::string>;
    const auto folder = platform::application_folder();
    if (auto made = platform::make_private_folder(folder); !made)
        return Result::fail("تعذر إنشاء المجلد: " + made.error);

    auto written = platform::write_new_file(folder, report_file_stem(), ".html", contents);
    if (!written) return Result::fail("تعذر كتابة التقرير: " + written.error);
    const auto path = platform::path_text(*written);
    if (!app.open_path) return Result::fail("تعذر فتح التقرير: no program to open files with");
    if (auto opened = app.open_path(path); !opened) return Result::fail("تعذر فتح التقرير: " + opened.error);
    return Result::ok(path);
}

}  // namespace kalvo
