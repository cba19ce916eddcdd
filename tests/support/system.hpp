// What the tests need of the system they run on: the environment, scratch
// folders, whether a process has ended, the program's thread count, and the
// system's texts for the failures the tests provoke. One block per system.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "lib/platform/os_error.hpp"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>
#else
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#endif

namespace kalvo::testing::system {

// A new, empty folder under the temporary folder.
inline std::filesystem::path make_temp_folder(const std::string& prefix) {
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto folder = base / (prefix + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec)) return folder;
    }
    std::abort();
}

#ifdef _WIN32

inline void set_env(const std::string& name, const std::optional<std::string>& value) {
    // Updates the C runtime's copy and the process's own environment.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

inline bool process_ended(int pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return true;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

inline bool process_gone(int pid) { return process_ended(pid); }

inline std::size_t thread_count() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    std::size_t n = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++n;
    ::CloseHandle(snapshot);
    return n;
}

// Wine, which runs these tests on Linux, says of itself in ntdll.
inline bool running_under_wine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The texts of the failures the tests provoke, as this system words them.
inline std::string no_such_file_text() { return platform::os_error_text(ERROR_FILE_NOT_FOUND); }
// Windows refuses to run a folder as a program with "access denied"; Wine
// answers with "invalid handle".
inline std::string folder_cannot_run_text() {
    return platform::os_error_text(running_under_wine() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
}
// Windows fails a write to a pipe whose reader has closed it; under Wine the
// write waits on until its deadline.
inline std::string input_closed_text() {
    return platform::os_error_text(running_under_wine() ? WAIT_TIMEOUT : ERROR_NO_DATA);
}
inline std::string is_a_folder_text() { return platform::os_error_text(ERROR_ACCESS_DENIED); }
inline std::string no_such_folder_text() { return platform::os_error_text(ERROR_PATH_NOT_FOUND); }

#else

inline void set_env(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

// Gone entirely: neither running nor left as a zombie.
inline bool process_gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Not running any more. A killed grandchild may linger a moment as a zombie
// until the system's reaper collects it; that is no longer ours to wait for.
inline bool process_ended(int pid) {
    if (process_gone(pid)) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

inline std::size_t thread_count() {
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task"); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

inline std::string no_such_file_text() { return "No such file or directory (os error 2)"; }
inline std::string folder_cannot_run_text() { return "Permission denied (os error 13)"; }
inline std::string input_closed_text() { return "Broken pipe (os error 32)"; }
inline std::string is_a_folder_text() { return "Is a directory (os error 21)"; }
inline std::string no_such_folder_text() { return "No such file or directory (os error 2)"; }

#endif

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

// A joined thread leaves the system's list of the process's threads a moment
// after the join returns: the count, polled until it is back to `expected`
// or until the deadline passes.
inline std::size_t thread_count_back_to(std::size_t expected, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t n = thread_count();
    while (n > expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = thread_count();
    }
    return n;
}

}  // namespace kalvo::testing::system
