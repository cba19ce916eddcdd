#include <string_view>

#include "lib/commands/local_files.hpp"
#include "lib/commands/sanitize_file_name.hpp"
#include "lib/platform/files.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo {

json::Result<std::string> write_temp_file(const AppHandle& /*app*/, const std::string& file_name,
                                           const std::vector<std::uint8_t>& bytes) {
    using Result = json::Result<std::string>;
    const auto folder = platform::application_folder() / "print-jobs";
    if (auto error = platform::create_folders(folder)) return Result::fail("تعذر إنشاء المجلد: " + *error);

    const auto file = folder / sanitize_file_name(file_name);
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The folder may be the shared temporary one; never write through a link
    // someone else left under the document's name.
    if (auto error = platform::write_whole_file(file, content, platform::Links::refuse)) {
        return Result::fail("تعذر حفظ الملف: " + *error);
    }
    return Result::ok(platform::path_text(file));
}

}  // namespace kalvo
