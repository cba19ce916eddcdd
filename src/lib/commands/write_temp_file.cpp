#include <string_view>

#include "lib/commands/local_files.hpp"
#include "lib/commands/sanitize_file_name.hpp"
#include "lib/platform/files.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo {

Result<std::string> write_temp_file(const AppHandle& /*app*/, const std::string& file_name,
                                           const std::vector<std::uint8_t>& bytes) {
    using Result = Result<std::string>;
    const auto folder = platform::application_folder() / "print-jobs";
    const std::string name = sanitize_file_name(file_name);
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The folder may be the shared temporary one: never follow a link there
    // nor write through one someone else left under the document's name.
    if (auto error = platform::replace_private_file(folder, name, content)) {
        const char* prefix = error->stage == platform::PrivateWriteError::folder ? "تعذر إنشاء المجلد: " : "تعذر حفظ الملف: ";
        return Result::fail(prefix + error->text);
    }
    const auto file = folder / name;
    return Result::ok(platform::path_text(file));
}

}  // namespace kalvo
