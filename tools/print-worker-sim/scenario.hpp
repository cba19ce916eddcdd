// What the simulated worker answers, read from the JSON file named by
// PRINT_WORKER_SIM_SCENARIO. Every key is optional:
//   "printers":  the printer list (default: two ready printers)
//   "delayMs":   wait this long before answering
//   "fail":      a messageAr to fail every command with, or an object of
//                command name -> messageAr
//   "reply":     a raw line written instead of any computed reply
//   "logLines":  lines written to standard output before the reply
//   "requestLog": file to which each request line is appended
//                (default <tmp>/print-worker-sim/requests.log)
//   "outputDir": folder into which printed documents are copied
//                (default <tmp>/print-worker-sim/printed)
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/json/value.hpp"

namespace sim {

struct Scenario {
    kalvo::json::Value printers;
    int delay_ms = 0;
    kalvo::json::Value fail;  // null, a text, or an object by command
    std::optional<std::string> reply;
    std::vector<std::string> log_lines;
    std::string request_log;
    std::string output_dir;
};

// The scenario, or the reason it cannot be read.
kalvo::Result<Scenario> load_scenario();

}  // namespace sim
