/*
 * Turns a command body's result into JSON text and passes it to the call as a CommandAnswer. A
 * failed result leaves early through refuse, so the success line after that test can dereference
 * the result without a further check and no call is answered twice.
 */
#include "lib/dispatch/respond.hpp"

#include "lib/json/writer.hpp"
#include "lib/text/utf8.hpp"

namespace kalvo::dispatch {

std::string json_string(const std::string& text) {
    std::string out;
    // Room for the two quotation marks; escapes may still make the string grow.
    out.reserve(text.size() + 2);
    json::write_string(out, utf8_lossy(text));
    return out;
}

void refuse(const CommandCall& call, const std::string& text) {
    call.respond(CommandAnswer{false, json_string(text)});
}

void respond_text(const CommandCall& call, const Result<std::string>& result) {
    if (!result) return refuse(call, result.error);
    call.respond(CommandAnswer{true, json_string(*result)});
}

void respond_optional_text(const CommandCall& call, const Result<std::optional<std::string>>& result) {
    if (!result) return refuse(call, result.error);
    // The first star opens the Result, the second the optional. No text gives null, while an empty
    // text gives a pair of quotes.
    call.respond(CommandAnswer{true, *result ? json_string(**result) : "null"});
}

void respond_unit(const CommandCall& call, const Result<void>& result) {
    if (!result) return refuse(call, result.error);
    call.respond(CommandAnswer{true, "null"});
}

std::string printer_list_to_json(const std::vector<PrinterInfo>& printers) {
    return write_printer_list_json(printers);
}

void respond_printer_list(const CommandCall& call, const Result<std::vector<PrinterInfo>>& result) {
    if (!result) return refuse(call, result.error);
    call.respond(CommandAnswer{true, printer_list_to_json(*result)});
}

}  // namespace kalvo::dispatch
