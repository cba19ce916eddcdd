/*
 * Checks which path locate_print_worker_in picks when several candidates exist, when an
 * environment value is given, and when there is nothing to find. Tree builds a scratch folder and
 * makes its cwd folder the working directory of the process, because the search looks there
 * without being told. Tests put files into the tree, run the search and compare the path or error
 * text.
 */
#include <gtest/gtest.h>

#include "lib/print_worker/exchange.hpp"
#include "support.hpp"

using namespace test_support;
using kalvo::locate_print_worker_in;
using kalvo::WorkerSearch;

namespace {

// A scratch tree: <root>/prog, <root>/res and the working directory <root>/cwd.
struct Tree {
    TempDir dir;
    // Initialised before the constructor body changes the working directory, so it holds the one
    // to return to.
    fs::path previous = fs::current_path();
    Tree() {
        for (auto sub : {"prog/binaries", "res/binaries", "res/print-worker/bin/Release/net8.0-windows", "cwd/binaries"})
            fs::create_directories(dir.path / sub);
        fs::current_path(dir.path / "cwd");
    }
    // Runs before dir is destroyed, so the process has left the scratch folder by the time it is
    // removed.
    ~Tree() { fs::current_path(previous); }
    std::string put(const std::string& relative) {
        // Written first because fs::canonical fails on a path that does not exist.
        write_file(dir.file(relative), "#!/bin/sh\n");
        return canonical_text(dir.path / relative);
    }
    WorkerSearch search() const {
        return {std::nullopt, dir.file("prog"), dir.file("res")};
    }
};

TEST(LocatePrintWorker, TakesTheFirstCandidateThatExists) {
    // Each row: the files present, and the one that must be chosen.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"prog/print-worker.exe", "cwd/binaries/print-worker.exe"}, "prog/print-worker.exe"},
        {{"prog/binaries/print-worker.exe", "res/print-worker.exe"}, "prog/binaries/print-worker.exe"},
        {{"res/print-worker.exe", "res/binaries/print-worker.exe"}, "res/print-worker.exe"},
        {{"res/binaries/print-worker.exe"}, "res/binaries/print-worker.exe"},
        {{"res/print-worker/bin/Release/net8.0-windows/print-worker.exe", "cwd/binaries/print-worker.exe"},
         "res/print-worker/bin/Release/net8.0-windows/print-worker.exe"},
        {{"cwd/binaries/print-worker.exe"}, "cwd/binaries/print-worker.exe"},
    };
    for (const auto& [present, chosen] : cases) {
        // A new tree for each row, so files of earlier rows cannot be found.
        Tree tree;
        std::string expected;
        for (const auto& f : present) {
            std::string full = tree.put(f);
            // The search returns a canonical path, so the expected text is the one put returned,
            // not the relative name in the row.
            if (f == chosen) expected = full;
        }
        auto found = locate_print_worker_in(tree.search());
        ASSERT_TRUE(found) << chosen;
        EXPECT_EQ(*found, expected);
    }
}

TEST(LocatePrintWorker, HonoursTheEnvironmentVariableWhenItNamesSomething) {
    Tree tree;
    std::string in_binaries = tree.put("cwd/binaries/print-worker.exe");
    tree.put("cwd/custom.exe");
    struct Case {
        std::optional<std::string> env;
        std::string expected;
    };
    const Case cases[] = {
        {"custom.exe", "custom.exe"},          // as written: relative, not made canonical
        {"./binaries", "./binaries"},          // a folder is taken too
        {"missing.exe", in_binaries},          // names nothing: the candidates are searched
        {std::string("\xff.exe"), in_binaries},  // not valid Unicode: ignored
        {"", in_binaries},
    };
    for (const auto& c : cases) {
        // Without program and resource folders, the fallback can come only from the working
        // directory, which is why in_binaries is expected there.
        WorkerSearch search{c.env, std::nullopt, std::nullopt};
        auto found = locate_print_worker_in(search);
        ASSERT_TRUE(found) << c.env.value_or("-");
        EXPECT_EQ(*found, c.expected);
    }
    // A folder is found but cannot be started.
    auto r = kalvo::call_print_worker("./binaries", kalvo::json::Value::object({{"cmd", "printers.list"}}));
    EXPECT_EQ(r.error, "تعذر تشغيل عامل الطباعة: " + kalvo::testing::system::folder_cannot_run_text());
}

TEST(LocatePrintWorker, ReportsTheBuildCommandWhenNothingIsFound) {
    // The candidate folders exist but hold no files. The scratch working directory also keeps a
    // worker built under the original one from being found.
    Tree tree;
    auto found = locate_print_worker_in(tree.search());
    EXPECT_EQ(found.error, "لم يتم العثور على print-worker. شغّل: npm run desktop:build");
}

}  // namespace
