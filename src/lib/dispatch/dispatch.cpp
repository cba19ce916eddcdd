/*
 * Connects command names to the functions that do the work. A table pairs each name with a serve
 * function, which takes its arguments in order, runs the command and sends the result through the
 * matching respond function. read_command_arguments uses the same table to learn which key may
 * hold a large byte list. dispatch_command looks the name up, wraps the call's respond so that one
 * answer at most gets out, and turns exceptions into refusals.
 */
#include "lib/dispatch.hpp"

#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "lib/commands/job_ledger.hpp"
#include "lib/commands/local_files.hpp"
#include "lib/commands/os_label.hpp"
#include "lib/dispatch/arguments.hpp"
#include "lib/dispatch/respond.hpp"
#include "lib/print_worker/commands.hpp"

namespace kalvo {
namespace {

using dispatch::CallArguments;

// Stops at the first argument that fails: the call is refused and the body
// does not run.
#define KALVO_TAKE(var, expr)                                   \
    auto var = (expr);                                          \
    if (!var) return dispatch::refuse(call, var.error)

void serve_os_label(CommandCall& call, AppHandle&, PrintWorkerSlot&) {
    // The arguments are not looked at, so a call whose argument text could not be read is still
    // answered normally here.
    dispatch::respond_text(call, Result<std::string>::ok(os_label()));
}

void serve_print_test(CommandCall& call, AppHandle& app, PrintWorkerSlot& state) {
    CallArguments args{call, "print_test"};
    KALVO_TAKE(printer_id, dispatch::take_text(args, "printerId"));
    dispatch::respond_unit(call, print_test(app, state, *printer_id));
}

void serve_list_printers(CommandCall& call, AppHandle& app, PrintWorkerSlot& state) {
    dispatch::respond_printer_list(call, list_printers(app, state));
}

void serve_print_document(CommandCall& call, AppHandle& app, PrintWorkerSlot& state) {
    // `args` refers to `call` and does not copy it, so taking bytes empties the call's own parts.
    CallArguments args{call, "print_document"};
    // The order of the takes decides which refusal the page sees: with both filePath and printerId
    // missing, only filePath is named.
    KALVO_TAKE(file_path, dispatch::take_text(args, "filePath"));
    KALVO_TAKE(printer_id, dispatch::take_text(args, "printerId"));
    KALVO_TAKE(copies, dispatch::take_optional_i32(args, "copies"));
    KALVO_TAKE(sides, dispatch::take_optional_text(args, "sides"));
    // The first * unwraps the Result; `copies` and `sides` are still optional after it, so an
    // argument left out reaches the command as no value.
    dispatch::respond_unit(call, print_document(app, state, *file_path, *printer_id, *copies, std::move(*sides)));
}

void serve_write_temp_file(CommandCall& call, AppHandle& app, PrintWorkerSlot&) {
    CallArguments args{call, "write_temp_file"};
    KALVO_TAKE(file_name, dispatch::take_text(args, "fileName"));
    // This key must match the bulk key in the command's table row. If they differed, the list
    // would be read as one JSON value per number.
    KALVO_TAKE(bytes, dispatch::take_bytes(args, "bytes"));
    dispatch::respond_text(call, write_temp_file(app, *file_name, *bytes));
}

void serve_save_export_file(CommandCall& call, AppHandle& app, PrintWorkerSlot&) {
    CallArguments args{call, "save_export_file"};
    KALVO_TAKE(default_name, dispatch::take_text(args, "defaultName"));
    KALVO_TAKE(contents, dispatch::take_text(args, "contents"));
    KALVO_TAKE(filter_name, dispatch::take_text(args, "filterName"));
    KALVO_TAKE(extensions, dispatch::take_text_list(args, "extensions"));
    // A cancelled dialog arrives as a success without a value, which is why the optional form of
    // the answer is used.
    dispatch::respond_optional_text(call, save_export_file(app, *default_name, *contents, *filter_name, *extensions));
}

void serve_open_html_report(CommandCall& call, AppHandle& app, PrintWorkerSlot&) {
    CallArguments args{call, "open_html_report"};
    KALVO_TAKE(contents, dispatch::take_text(args, "contents"));
    dispatch::respond_text(call, open_html_report(app, *contents));
}

void serve_read_job_ledger(CommandCall& call, AppHandle& app, PrintWorkerSlot&) {
    dispatch::respond_optional_text(call, read_job_ledger(app));
}

void serve_write_job_ledger(CommandCall& call, AppHandle& app, PrintWorkerSlot&) {
    CallArguments args{call, "write_job_ledger"};
    KALVO_TAKE(contents, dispatch::take_text(args, "contents"));
    dispatch::respond_unit(call, write_job_ledger(app, *contents));
}

#undef KALVO_TAKE

// One row of the command table. A serve function has to answer the call before it returns, since
// dispatch_command reports the call as answered once it comes back.
struct CommandEntry {
    std::string_view name;
    void (*serve)(CommandCall&, AppHandle&, PrintWorkerSlot&);
    // The key whose byte list is decoded on the reader's fast path (empty: none).
    std::string_view bulk_bytes_key = {};
};

// The command table, by name length: 8, 10, 13, 14, 15, 15, 16, 16, 16.
constexpr std::array<CommandEntry, 9> kCommands{{
    {"os_label", serve_os_label},
    {"print_test", serve_print_test},
    {"list_printers", serve_list_printers},
    {"print_document", serve_print_document},
    {"write_temp_file", serve_write_temp_file, "bytes"},
    {"read_job_ledger", serve_read_job_ledger},
    {"save_export_file", serve_save_export_file},
    {"open_html_report", serve_open_html_report},
    {"write_job_ledger", serve_write_job_ledger},
}};

// Exact bytes only: no case folding, no trimming.
const CommandEntry* recognise(std::string_view name) {
    // The bounds are the shortest and longest names in the table, "os_label" with 8 characters and
    // "write_job_ledger" with 16. A command with a name outside them is not found until they are
    // widened.
    if (name.size() < 8 || name.size() > 16) return nullptr;
    for (const auto& entry : kCommands) {
        if (entry.name.size() == name.size() && entry.name == name) return &entry;
    }
    return nullptr;
}

}  // namespace

Result<json::Value> read_command_arguments(std::string_view name, std::string_view text,
                                           std::vector<std::vector<std::uint8_t>>& parts) {
    const CommandEntry* entry = recognise(name);
    // An unknown name still has its arguments read, just without a bulk key; refusing the name is
    // left to dispatch_command.
    return dispatch::read_arguments(text, entry ? entry->bulk_bytes_key : std::string_view(), parts);
}

bool dispatch_command(CommandCall call, AppHandle& app, PrintWorkerSlot& state) {
    const CommandEntry* entry = recognise(call.name);
    if (entry == nullptr) return false;
    // No exception may cross into the window's event loop, and the call must
    // still be answered once: an unexpected failure (memory exhausted by a
    // huge document, say) becomes a refusal.
    bool answered = false;
    // The original is moved out before the wrapper takes its place. The wrapper refers to locals
    // of this function, so it must not be kept or called after the return; that works because the
    // serve functions run on this thread.
    auto respond = std::move(call.respond);
    call.respond = [&answered, &respond](CommandAnswer answer) {
        if (answered) return;
        // Set before the call goes out: if `respond` itself throws, the handlers below see the
        // call as answered and do not send a second one.
        answered = true;
        respond(std::move(answer));
    };
    try {
        entry->serve(call, app, state);
    } catch (const std::exception& error) {
        if (!answered) dispatch::refuse(call, std::string("internal error: ") + error.what());
    } catch (...) {
        if (!answered) dispatch::refuse(call, "internal error");
    }
    // True covers refusals as well, as it says that the name was known and not that the command
    // succeeded.
    return true;
}

bool dispatch_command_call_once(CommandCall call, AppHandle& app, PrintWorkerSlot& state) {
    return dispatch_command(std::move(call), app, state);
}

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

}  // namespace kalvo
