/*
 * Runs a program with standard output and error on one pipe, gathers that output until the program
 * ends or a deadline passes, then kills whatever is left of its process group. The scenario runner
 * builds on this: it starts the current executable again through dbus-run-session, with a gtest
 * filter and KALVO_SCENARIO naming one test. In that second process the test body asks whether the
 * variable holds its own name, and only then does its work.
 */
#include "child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace kalvo::testing {

ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      int deadline_seconds) {
    ChildResult result;
    std::vector<std::string> environment;
    // An inherited variable that `env` also names is left out, so the child sees one entry with
    // the caller's value.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (env.count(text.substr(0, text.find('='))) == 0) environment.push_back(text);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must not grow or change from
    // here until the spawn.
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int out[2];
    // Both ends close on exec; the copies made by dup2 as 1 and 2 do not, so they are all the
    // child keeps of the pipe.
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 asks for a new group whose id is the child's pid, which is why `-pid` can name it in
    // the kill below.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        result.output = std::strerror(spawned);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadline_seconds);
    bool timed_out = false;
    bool exited = false;
    int status = 0;
    char buffer[4096];
    // Helpers started in the background may keep the output open after the
    // child itself has ended, so the child's exit ends the wait, not EOF.
    while (!exited) {
        if (std::chrono::steady_clock::now() >= deadline) {
            timed_out = true;
            break;
        }
        pollfd poller{out[0], POLLIN, 0};
        // Waiting at most 100 ms lets a silent child's exit or the deadline be noticed soon.
        if (::poll(&poller, 1, 100) > 0) {
            const auto n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
            if (n <= 0) poller.fd = -1;
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    ::kill(-pid, SIGKILL);  // the child at the deadline, else helpers it left in its group
    // Only the deadline path gets here with the child not yet reaped.
    if (!exited) ::waitpid(pid, &status, 0);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Takes what was still in the pipe; being non-blocking, it stops when the pipe is empty even
    // if some process holds it open.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    // A child ended by a signal keeps the -1 too.
    if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (timed_out) result.output += "\n[killed at the deadline]";
    return result;
}

ChildResult run_scenario(const std::string& test, const std::string& prelude,
                         const std::map<std::string, std::string>& env, int deadline_seconds) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string bus_config = std::string(KALVO_TEST_FIXTURES) + "/session-bus.conf";
    auto with_scenario = env;
    with_scenario["KALVO_SCENARIO"] = test;
    // The second "sh" becomes `$0`, so `"$@"` is this program and its filter. Since `exec`
    // replaces the shell, variables the prelude exports reach the test, and the test's exit code
    // is the shell's.
    return run_child({"dbus-run-session", "--config-file=" + bus_config, "--", "sh", "-c", prelude + "\nexec \"$@\"", "sh",
                      self, "--gtest_filter=" + test},
                     with_scenario, deadline_seconds);
}

bool in_scenario(const std::string& test) {
    const char* scenario = std::getenv("KALVO_SCENARIO");
    return scenario != nullptr && test == scenario;
}

}  // namespace kalvo::testing
