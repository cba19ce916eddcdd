// Finding print-worker.exe and one request/reply exchange with it.
//
// `locate_print_worker(app)` gives the worker's path or the not-found text.
// `call_print_worker(path, request)` starts the worker, writes the request as
// one compact JSON line, closes its input, and reads its output on a reader
// thread until the first line that begins with "{" or "["; it gives the
// parsed reply or one Arabic failure text. One deadline covers the whole
// exchange, the write of the request included. Every exchange ends with its
// worker reaped and its reader thread joined, whatever happened.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"
#include "lib/platform/process.hpp"

namespace kalvo {

struct ExchangeLimits {
    // The product always gives an exchange 45 s, from the worker's start to
    // its reply; tests shorten it.
    std::chrono::milliseconds reply_limit = std::chrono::seconds(45);
    // How long a worker that has replied may take to exit before it is killed.
    std::chrono::milliseconds exit_wait = std::chrono::seconds(2);
};

// What the search looks at; taken from the process and the host by
// locate_print_worker, given directly by tests.
struct WorkerSearch {
    std::optional<std::string> env_path;        // PRINT_WORKER_PATH, raw bytes
    std::optional<std::string> program_folder;  // folder of the running executable
    std::optional<std::string> resource_folder;
};

Result<std::string> locate_print_worker(const AppHandle& app);
Result<std::string> locate_print_worker_in(const WorkerSearch& search);

Result<json::Value> call_print_worker(const std::string& worker_path, const json::Value& request,
                                            const ExchangeLimits& limits = {});

// One item from the reader thread: the reply line, or a failure text.
struct ReaderItem {
    bool is_reply = false;
    std::string text;
};

class ReplySender;  // the sending end of the one-shot hand-over (exchange.cpp)

// Runs on the reader thread: reads `output` line by line until the reply
// line, the end of the output, a read fault, or `cancel` (the exchange has
// given up), sends at most one item, and closes `output` before sending.
void read_worker_reply(platform::ChildOutput output, ReplySender& sender, const platform::ReadCancel& cancel);

// The texts every caller may meet.
inline constexpr const char* kWorkerNotFoundText = "لم يتم العثور على print-worker. شغّل: npm run desktop:build";
inline constexpr const char* kWorkerTimeoutText = "انتهت مهلة الطباعة. الطابعة قد تكون غير متصلة أو السائق لا يستجيب.";

namespace detail {
// How many times the worker has been searched for in this process.
int worker_search_count();
}  // namespace detail

}  // namespace kalvo
