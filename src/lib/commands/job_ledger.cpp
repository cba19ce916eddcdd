#include "lib/commands/job_ledger.hpp"

#include <filesystem>
#include <system_error>

#include "lib/platform/folders.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo {

namespace {

const std::string kReadFailed = "تعذر قراءة سجل الطباعة: ";
const std::string kWriteFailed = "تعذر حفظ سجل الطباعة: ";

}  // namespace

Result<std::optional<std::string>> read_job_ledger(const AppHandle& /*app*/) {
    using Result = Result<std::optional<std::string>>;
    const auto folder = platform::application_folder();
    if (auto text = platform::read_private_file(folder, kJobLedgerFile, kJobLedgerMaxBytes))
        return Result::ok(std::move(*text));
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder / kJobLedgerFile, ec);
    if (status.type() == std::filesystem::file_type::not_found) return Result::ok(std::nullopt);
    // There is something under the name that is not the record: it is kept
    // for the operator to look at, and the caller knows it has no record.
    return Result::fail(kReadFailed + "not a readable file of this user of at most " +
                        std::to_string(kJobLedgerMaxBytes) + " bytes");
}

Result<void> write_job_ledger(const AppHandle& /*app*/, const std::string& contents) {
    using Result = Result<void>;
    if (contents.size() > kJobLedgerMaxBytes)
        return Result::fail(kWriteFailed + "the record is larger than " + std::to_string(kJobLedgerMaxBytes) + " bytes");
    const auto folder = platform::application_folder();
    if (auto error = platform::replace_private_file(folder, kJobLedgerFile, contents, platform::Flush::now)) {
        const std::string& prefix = error->stage == platform::PrivateWriteError::folder ? "تعذر إنشاء المجلد: " : kWriteFailed;
        return Result::fail(prefix + error->text);
    }
    return Result::ok();
}

}  // namespace kalvo
