// Running the tools/dispatch harness: request lines in, answer lines out.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../commands/support/scratch.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace kalvo::testing {

struct ToolRun {
    std::vector<std::string> lines;  // one answer per request
    // Stays -1 when the tool could not be started or was ended by a signal.
    int exit_code = -1;
};

// Runs the harness with `arguments`, `input` on stdin and the environment
// changed by `env` (an empty value removes the variable).
inline ToolRun run_dispatch_tool(const std::vector<std::string>& arguments, const std::string& input,
                                 const std::map<std::string, std::string>& env, const std::filesystem::path& scratch) {
    // Files stand in for pipes, so a large input or output cannot block either side. Their names
    // are fixed, so runs that share a scratch folder must follow one another.
    const auto in_path = scratch / "tool-in", out_path = scratch / "tool-out";
    write_file(in_path, input);

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Inherited entries that `env` also names are left out, so no variable appears twice;
        // those with a value are added back below.
        if (!env.count(entry.substr(0, entry.find('=')))) env_text.push_back(entry);
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) env_text.push_back(name + "=" + value);
    }
    std::vector<std::string> argv_text{std::string(KALVO_BUILD_DIR) + "/tools/dispatch"};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings themselves, so both text vectors must stay alive and
    // unchanged until the spawn. The closing null ends the list, as posix_spawn expects.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (auto& t : texts) out.push_back(t.data());
        out.push_back(nullptr);
        return out;
    };
    auto argv = pointers(argv_text);
    auto envp = pointers(env_text);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    // Truncating drops the answers of an earlier run. Standard error is not redirected and shows
    // up in the test's own output.
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = -1;
    // posix_spawn returns 0 on success and an error number otherwise. It does not search PATH, so
    // argv[0] must be a full path.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::istringstream out(read_file(out_path));
    for (std::string line; std::getline(out, line);) run.lines.push_back(line);
    return run;
}

}  // namespace kalvo::testing
