// Shared helpers of the print worker tests: fixture paths, temporary
// folders, the simulated worker, and checks that nothing of an exchange is
// left behind.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

inline std::string fixture(const std::string& name) { return std::string(KALVO_TEST_FIXTURES) + "/" + name; }
inline std::string simulated_worker() { return std::string(KALVO_BUILD_DIR) + "/binaries/print-worker.exe"; }

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "kalvo-pw-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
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

// Gone entirely: neither running nor left as a zombie.
inline bool process_gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Not running any more. A killed grandchild may linger a moment as a zombie
// until the system's reaper collects it; that is no longer ours to wait for.
inline bool process_ended(int pid) {
    if (process_gone(pid)) return true;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

// A killed process ends once the system gets to it: polled until it has, or
// until the deadline passes.
inline bool process_ends_within(int pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!process_ended(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::size_t thread_count() {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator("/proc/self/task"); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) { ::setenv(name.c_str(), value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

}  // namespace test_support
