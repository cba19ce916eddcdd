/*
 * Searches for the worker program in a fixed order of places and returns the first that exists.
 * locate_print_worker collects the environment value and the folders, and locate_print_worker_in
 * does the search with them. A place that is unset or holds no such entry is passed over, and
 * failure is reported once the whole list is exhausted.
 */
#include <atomic>
#include <filesystem>

#include "lib/platform/environment.hpp"
#include "lib/platform/files.hpp"
#include "lib/platform/folders.hpp"
#include "lib/print_worker/exchange.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo {
namespace {

namespace fs = std::filesystem;

std::atomic<int> searches{0};

// A file or a folder, links followed.
bool names_an_entry(const std::string& path) {
    // With the error_code form, a fault while checking the path reads as "not there" instead of
    // throwing.
    std::error_code ec;
    return !path.empty() && fs::exists(platform::path_from_text(path), ec);
}

constexpr const char* kWorkerFile = "print-worker.exe";

}  // namespace

int detail::worker_search_count() { return searches.load(); }

Result<std::string> locate_print_worker_in(const WorkerSearch& search) {
    ++searches;
    // The value is raw bytes, so it is checked as UTF-8 before it is turned into a path. A match
    // is returned as given, without the canonical step used below.
    if (search.env_path && is_valid_utf8(*search.env_path) && names_an_entry(*search.env_path))
        return Result<std::string>::ok(*search.env_path);

    std::vector<fs::path> candidates;
    if (search.program_folder) {
        fs::path program = platform::path_from_text(*search.program_folder);
        candidates.push_back(program / kWorkerFile);
        candidates.push_back(program / "binaries" / kWorkerFile);
    }
    if (search.resource_folder) {
        fs::path resources = platform::path_from_text(*search.resource_folder);
        candidates.push_back(resources / kWorkerFile);
        candidates.push_back(resources / "binaries" / kWorkerFile);
        candidates.push_back(resources / "print-worker" / "bin" / "Release" / "net8.0-windows" / kWorkerFile);
    }
    // These last three depend on the current working directory.
    candidates.emplace_back("binaries/print-worker.exe");
    candidates.emplace_back("../print-worker/bin/Release/net8.0-windows/print-worker.exe");
    candidates.emplace_back("../../print-worker/bin/Release/net8.0-windows/print-worker.exe");

    for (const fs::path& candidate : candidates) {
        const std::string text = platform::path_text(candidate);
        if (!names_an_entry(text)) continue;
        const auto canonical = platform::canonical_path(candidate);
        // A canonical path stays right if the working directory changes later; if it can't be had,
        // the path that was found is used.
        return Result<std::string>::ok(canonical ? platform::path_text(*canonical) : text);
    }
    return Result<std::string>::fail(kWorkerNotFoundText);
}

Result<std::string> locate_print_worker(const AppHandle& app) {
    WorkerSearch search;
    search.env_path = platform::environment_text("PRINT_WORKER_PATH");
    if (auto exe = platform::running_program_path()) {
        fs::path folder = platform::path_from_text(*exe).parent_path();
        // An empty folder joined with the file name would become a path relative to the working
        // directory, so it is left unset.
        if (!folder.empty()) search.program_folder = platform::path_text(folder);
    }
    if (app.resource_dir) search.resource_folder = platform::path_text(*app.resource_dir);
    return locate_print_worker_in(search);
}

}  // namespace kalvo
