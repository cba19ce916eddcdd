// Running a helper program (a private session bus, a display server, this
// test program in a scenario of its own) with one deadline for the whole run.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kalvo::testing {

struct ChildResult {
    int exit_code = -1;  // -1 when killed at the deadline or not started
    std::string output;  // standard output and error together
};

// Runs `argv` with `env` added to this process's environment, in a process
// group of its own that is killed whole at the deadline.
ChildResult run_child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                      int deadline_seconds);

// This test program run again with only `test` selected and the variable
// KALVO_SCENARIO set to `test`, under a private session bus (see
// fixtures/session-bus.conf); `prelude` is shell text run on that bus first.
ChildResult run_scenario(const std::string& test, const std::string& prelude,
                         const std::map<std::string, std::string>& env, int deadline_seconds = 240);

// True in the scenario run of `test` (the scenario's body runs only there).
bool in_scenario(const std::string& test);

}  // namespace kalvo::testing
