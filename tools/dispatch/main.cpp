// tools/dispatch: drives the native commands from the command line, one JSON
// request per line on stdin, one answer per line on stdout:
//   {"cmd": "write_temp_file", "args": {"fileName": "a.pdf", "bytes": [1, 2]}}
//   -> {"ok": "/home/.../print-jobs/a.pdf"}   or   {"err": "..."}
// One print-worker state serves the whole run, as in the program.
//
// Options: --save-answer PATH | --save-cancel   what the save dialog answers
//          --opener-log FILE                    append each opened target to FILE
//          --opener-fail TEXT                   the opener fails with TEXT
//          --resource-dir DIR                   the host's resource folder
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "lib/commands/save_dialog_rules.hpp"
#include "lib/dispatch.hpp"
#include "lib/dispatch/respond.hpp"
#include "lib/platform/environment.hpp"
#include "lib/platform/memory.hpp"
#include "request_line.hpp"

namespace {

struct Options {
    std::optional<std::string> save_answer;
    std::optional<std::string> opener_log;
    std::optional<std::string> opener_fail;
    std::optional<std::string> resource_dir;
};

// Options apply from left to right, so "--save-answer a.pdf --save-cancel" leaves save_answer
// empty.
bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Steps i onto the argument after the flag and takes it whatever it looks like, so the
        // loop does not read it as a flag. At the end of the list it gives nullopt.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string>* target = nullptr;
        if (flag == "--save-cancel") {
            options.save_answer.reset();
            continue;
        }
        if (flag == "--save-answer") target = &options.save_answer;
        if (flag == "--opener-log") target = &options.opener_log;
        if (flag == "--opener-fail") target = &options.opener_fail;
        if (flag == "--resource-dir") target = &options.resource_dir;
        // An unknown flag stops at the null target without using up an argument. A known flag with
        // no value after it also ends here.
        if (target == nullptr || !(*target = value())) {
            std::fprintf(stderr, "dispatch: bad option %s\n", flag.c_str());
            return false;
        }
    }
    return true;
}

kalvo::AppHandle stand_in_app(const Options& options) {
    kalvo::AppHandle app;
    if (options.resource_dir) app.resource_dir = *options.resource_dir;
    // Keeps its own copy of the answer, so it does not depend on the lifetime of options. Without
    // an answer it returns nullopt, as for a cancelled dialog.
    app.save_dialog = [answer = options.save_answer](const kalvo::SaveDialogRequest& request)
        -> std::optional<std::string> {
        if (!answer) return std::nullopt;
        return kalvo::with_default_extension(*answer, request.extensions);
    };
    app.open_path = [options](const std::string& target) {
        // Logged before the outcome is chosen, so a target is recorded even when the opener is set
        // to fail.
        if (options.opener_log) std::ofstream(*options.opener_log, std::ios::app) << target << '\n';
        return options.opener_fail ? kalvo::Result<void>::fail(*options.opener_fail) : kalvo::Result<void>::ok();
    };
    return app;
}

void write_line(const std::string& line) {
    std::string out = line + "\n";
    std::size_t done = 0;
    while (done < out.size()) {
        // write may take just part of the data, so the loop goes on from done. The 1 GiB cap keeps
        // the count within unsigned.
        const auto n = ::write(STDOUT_FILENO, out.data() + done, static_cast<unsigned>(std::min<std::size_t>(out.size() - done, 1u << 30)));
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void serve_line(std::string line, kalvo::AppHandle& app, kalvo::PrintWorkerSlot& state) {
    auto request = kalvo::tools::read_request_line(std::move(line));
    if (!request) return write_line("{\"err\":" + kalvo::dispatch::json_string("bad request line: " + request.error) + "}");
    bool answered = false;
    kalvo::CommandCall call;
    call.name = request->cmd;
    call.args = kalvo::read_command_arguments(call.name, request->args_json, call.parts);
    // Refers to the local answered, so it must be called before serve_line returns.
    call.respond = [&answered](kalvo::CommandAnswer answer) {
        answered = true;
        write_line(std::string(answer.ok ? "{\"ok\":" : "{\"err\":") + answer.json + "}");
    };
    // Copied because call is moved from below, and the not-found text still needs the name.
    const std::string name = call.name;
    if (!kalvo::dispatch_command_call_once(std::move(call), app, state)) {
        write_line("{\"err\":" + kalvo::dispatch::json_string(kalvo::command_not_found_text(name)) + "}");
    } else if (!answered) {
        write_line("{\"err\":\"dispatch: handled without an answer\"}");
    }
}

}  // namespace

int main(int argc, char** argv) {
    kalvo::platform::use_binary_standard_streams();
    Options options;
    if (!parse_options(argc, argv, options)) return 2;
    kalvo::AppHandle app = stand_in_app(options);
    kalvo::PrintWorkerSlot state;

    // Lines can be tens of megabytes (a document as an array of numbers): read
    // into one buffer and hand a finished long line on without copying it.
    constexpr std::size_t kChunk = 1 << 20;
    std::string pending;
    struct stat input_stat {};
    // The two spare chunks satisfy the room check below while this buffer is in use: a 3 MiB file
    // reserves 5 MiB, which leaves 2 MiB free at the read that finds the end.
    if (::fstat(STDIN_FILENO, &input_stat) == 0 && S_ISREG(input_stat.st_mode)) {
        // A file says how long it is: one buffer, never grown.
        pending.reserve(static_cast<std::size_t>(input_stat.st_size) + 2 * kChunk);
        kalvo::platform::prefer_huge_pages(pending.data(), pending.capacity());
    }
    bool ended = false;
    while (!ended) {
        // Guarantees room for a whole chunk, so the resize below does not reallocate.
        if (pending.capacity() - pending.size() < kChunk) {
            std::string grown;
            grown.reserve(4 * pending.capacity() + kChunk);  // fewer copies of a long line
            kalvo::platform::prefer_huge_pages(grown.data(), grown.capacity());
            grown.append(pending);
            pending.swap(grown);
        }
        const std::size_t old_size = pending.size();
        pending.resize(old_size + kChunk);
        const auto n = ::read(STDIN_FILENO, pending.data() + old_size, static_cast<unsigned>(kChunk));
        // Cuts the string back to the bytes really read: from 100, a read of 20 leaves 120, and an
        // end or error leaves 100. A retry after EINTR therefore starts from clean contents.
        pending.resize(old_size + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = true;
            // Lets a last line without a newline go through the loop below like the others.
            if (!pending.empty()) pending += '\n';
        }
        std::size_t start = 0;
        // Earlier passes removed everything up to their last newline, so the bytes before old_size
        // hold none and need no second search.
        for (auto nl = pending.find('\n', old_size); nl != std::string::npos; nl = pending.find('\n', start)) {
            std::string line;
            // The newline lies in the chunk just read, so what follows it is shorter than a chunk:
            // that is copied and the long line is moved. start must be 0, or the moved buffer
            // would begin with lines already served.
            if (start == 0 && nl > kChunk) {
                std::string rest = pending.substr(nl + 1);
                pending.resize(nl);
                line = std::move(pending);
                pending = std::move(rest);
                nl = 0;
                start = 0;
            } else {
                line = pending.substr(start, nl - start);
                start = nl + 1;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Lines of spaces and tabs get no answer.
            if (line.find_first_not_of(" \t") != std::string::npos) serve_line(std::move(line), app, state);
        }
        // Keeps the unfinished line for the next read: "a\nb\nc" serves a and b, start ends at 4,
        // and "c" remains.
        pending.erase(0, start);
    }
    return 0;
}
