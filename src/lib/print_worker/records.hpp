// The print worker's reply records and their readers. A record arrives as a
// JSON object (keys matched exactly, unknown keys skipped, a named key given
// twice refused) or, but for PrintersListResponse, as a positional array.
// Readers give the reader's reason on failure, e.g. "missing field
// `queueCount`" or "invalid length 6, expected struct PrinterInfo with 7
// elements".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/value.hpp"

namespace kalvo {

struct PrinterInfo {
    std::string id;
    std::string name;
    std::string status;  // "online" means ready
    bool isDefault = false;
    bool supportsColor = false;
    bool supportsDuplex = false;
    std::int32_t queueCount = 0;

    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

struct PrintersListResponse {
    std::vector<PrinterInfo> printers;
    std::optional<bool> ok;  // null counts as not given
    std::optional<std::string> messageAr;
    bool has_printers_key = false;  // whether the reply named `printers`
};

// The answer to "print.test" and to "print.document".
struct PrintReply {
    bool ok = false;
    std::optional<std::string> messageAr;
};
using PrintTestResponse = PrintReply;
using PrintDocumentResponse = PrintReply;

Result<PrinterInfo> read_printer_info(const json::Value& v);
Result<std::vector<PrinterInfo>> read_printer_list(const json::Value& v);
Result<PrintersListResponse> read_printers_list_response(const json::Value& v);
// `record` names the record in length faults: "PrintTestResponse" or
// "PrintDocumentResponse".
Result<PrintReply> read_print_reply(const json::Value& v, const char* record);

// One compact array of objects with the keys id, name, status, isDefault,
// supportsColor, supportsDuplex, queueCount in that order.
std::string write_printer_list_json(const std::vector<PrinterInfo>& printers);

}  // namespace kalvo
