// A stand-in for print-worker.exe that speaks the worker protocol for real:
// one request line on standard input, any log lines, one reply line on
// standard output. "Printing" copies the document into the output folder.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "lib/json/reader.hpp"
#include "lib/json/typed.hpp"
#include "lib/json/writer.hpp"
#include "lib/platform/folders.hpp"
#include "scenario.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = kalvo::json;

std::string failure(const std::string& message) {
    return json::write(json::Value::object({{"ok", false}, {"messageAr", message}}));
}

const std::string ok_reply = R"({"ok":true})";

// The configured failure for `cmd`, if any.
std::optional<std::string> configured_failure(const json::Value& fail, const std::string& cmd) {
    // A plain text fails each command alike, even an unknown or missing one.
    if (fail.is_string()) return fail.string();
    if (auto f = json::find_field(fail, cmd); f.value && f.value->is_string()) return f.value->string();
    return std::nullopt;
}

// A list that is not an array knows no printer, and entries without a text id are passed over.
bool known_printer(const json::Value& printers, const std::string& id) {
    if (!printers.is_array()) return false;
    for (const json::Value& p : printers.array()) {
        auto f = json::find_field(p, "id");
        if (f.value && f.value->is_string() && f.value->string() == id) return true;
    }
    return false;
}

std::string print_document(const sim::Scenario& s, const json::Value& request) {
    auto path = json::to_text(json::find_field(request, "filePath").value ? *json::find_field(request, "filePath").value
                                                                          : json::Value());
    if (!path) return failure("طلب غير صالح: " + path.error);
    std::error_code ec;
    const fs::path output_dir = kalvo::platform::path_from_text(s.output_dir);
    // An error is not checked here: if the folder cannot be made, the copy below fails and reports
    // it.
    fs::create_directories(output_dir, ec);
    // Numbered so that printing the same file twice keeps both copies.
    std::size_t n = 1;
    // Counts the entries already there: with two of them n ends at 3, and a.pdf is stored as
    // 3-a.pdf.
    for (auto it = fs::directory_iterator(output_dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
    const fs::path source = kalvo::platform::path_from_text(*path);
    fs::path target = output_dir / (std::to_string(n) + "-");
    // Appends to the last path component, where / would make the number a subfolder.
    target += source.filename();
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return failure("تعذر فتح الملف: " + ec.message());
    return ok_reply;
}

// Configured failures are looked up before the command is examined, so they also replace replies
// that would have succeeded.
std::string answer(const sim::Scenario& s, const std::string& line) {
    auto request = json::parse(line);
    if (!request) return failure("طلب غير صالح: " + request.error);
    auto cmd_field = json::find_field(*request, "cmd");
    // A missing or non-text cmd becomes empty and, unless a failure is configured, ends as an
    // unknown command.
    std::string cmd = cmd_field.value && cmd_field.value->is_string() ? cmd_field.value->string() : "";
    if (auto message = configured_failure(s.fail, cmd)) return failure(*message);
    if (cmd == "printers.list")
        return json::write(json::Value::object({{"ok", true}, {"printers", s.printers}}));
    // Both need a printer from the scenario's list; print.test then succeeds without touching a
    // file.
    if (cmd == "print.test" || cmd == "print.document") {
        auto id = json::find_field(*request, "printerId");
        if (!id.value || !id.value->is_string() || !known_printer(s.printers, id.value->string()))
            return failure("الطابعة غير موجودة");
        return cmd == "print.test" ? ok_reply : print_document(s, *request);
    }
    return failure("أمر غير معروف: " + cmd);
}

}  // namespace

// The request line is read even when the scenario failed to load; the caller then still gets one
// failure reply, along with exit code 1.
int main() {
    auto scenario = sim::load_scenario();
    std::string line;
    std::getline(std::cin, line);
    if (!scenario) {
        std::cout << failure(scenario.error) << "\n";
        return 1;
    }
    const sim::Scenario& s = *scenario;
    // An empty requestLog switches logging off.
    if (!s.request_log.empty()) {
        std::error_code ec;
        const fs::path log = kalvo::platform::path_from_text(s.request_log);
        fs::create_directories(log.parent_path(), ec);
        // The temporary stream closes at the end of this statement, so the line is written out
        // before any delay.
        std::ofstream(log, std::ios::app | std::ios::binary) << line << "\n";
    }
    // Flushed one by one so that the reader can see them while the delay below runs.
    for (const std::string& log : s.log_lines) std::cout << log << "\n" << std::flush;
    if (s.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(s.delay_ms));
    // A fixed reply skips answer entirely, so no document is copied and configured failures are
    // ignored.
    std::cout << (s.reply ? *s.reply : answer(s, line)) << "\n" << std::flush;
    return 0;
}
