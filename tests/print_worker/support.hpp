// Shared helpers of the print worker tests: fixture paths, temporary
// folders, the simulated worker, and checks that nothing of an exchange is
// left behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/system.hpp"

namespace test_support {

namespace fs = std::filesystem;
using kalvo::testing::system::process_ends_within;
using kalvo::testing::system::process_gone;
using kalvo::testing::system::thread_count;

inline std::string fixture(const std::string& name) { return std::string(KALVO_TEST_FIXTURES) + "/" + name; }
inline std::string simulated_worker() { return std::string(KALVO_BUILD_DIR) + "/binaries/print-worker.exe"; }

// A worker that behaves as its name says: a shell script of the fixtures
// here, a program named so (built from fixtures/worker_fixture.cpp) on Windows.
inline std::string fixture_worker(const std::string& name) {
#ifdef _WIN32
    return std::string(KALVO_BUILD_DIR) + "/worker-fixtures/" + name + ".exe";
#else
    return fixture(name + ".sh");
#endif
}

// The form in which the search gives back a worker it found: absolute with
// links resolved; on Windows in the extended-length form ("\\?\C:\...").
inline std::string canonical_text(const fs::path& path) {
#ifdef _WIN32
    return "\\\\?\\" + fs::absolute(path).lexically_normal().make_preferred().string();
#else
    return fs::canonical(path).string();
#endif
}

struct TempDir {
    fs::path path = kalvo::testing::system::make_temp_folder("kalvo-pw-");
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // With forward slashes, so that the path can stand in JSON text as it is.
    std::string file(const std::string& name) const { return (path / name).generic_string(); }
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Process ids a fixture wrote, one a line.
inline std::vector<int> pids_in(const std::string& path) {
    std::vector<int> pids;
    std::ifstream in(path);
    for (int pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        kalvo::testing::system::set_env(name, value);
    }
    ~ScopedEnv() { kalvo::testing::system::set_env(name, std::nullopt); }
};

}  // namespace test_support
