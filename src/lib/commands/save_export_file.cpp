/*
 * Carries an export from the page to disk: the proposed name is cleaned first, the dialog supplied
 * by the app picks the path, and the contents are written there in one call.
 */
#include <filesystem>

#include "lib/commands/local_files.hpp"
#include "lib/commands/suggested_name.hpp"
#include "lib/platform/files.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo {

Result<std::optional<std::string>> save_export_file(const AppHandle& app, const std::string& default_name,
                                                           const std::string& contents,
                                                           const std::string& filter_name,
                                                           const std::vector<std::string>& extensions) {
    using Result = Result<std::optional<std::string>>;
    if (!app.save_dialog) return Result::fail("تعذر حفظ الملف: no save dialog available");
    const auto chosen = app.save_dialog(SaveDialogRequest{suggested_file_name(default_name, extensions), filter_name, extensions});
    // A dialog closed without a choice is a success with no value, so the caller can tell it from
    // a failed write.
    if (!chosen) return Result::ok(std::nullopt);
    if (auto written = platform::write_whole_file(platform::path_from_text(*chosen), contents); !written) {
        return Result::fail("تعذر حفظ الملف: " + written.error);
    }
    return Result::ok(*chosen);
}

}  // namespace kalvo
