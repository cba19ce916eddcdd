// The three printing commands. Each takes the worker's path from the managed
// state (searching for it, under the state's lock, on first use), runs one
// exchange and turns the reply into its result. Failures are one Arabic text.
//
// Usage from the dispatcher:
//   auto printers = list_printers(app, slot);   // Result<vector<PrinterInfo>>
//   if (printers) answer(write_printer_list_json(*printers)); else refuse(printers.error);
//   auto printed = print_document(app, slot, filePath, printerId, copies, sides);   // Result<void>
//   if (printed) answer("null"); else refuse(printed.error);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_call.hpp"
#include "lib/json/value.hpp"
#include "lib/print_worker/exchange.hpp"
#include "lib/print_worker/records.hpp"
#include "lib/print_worker/state.hpp"

namespace kalvo {

// The stored worker path, searching for it first when the state is empty.
Result<std::string> take_worker_path(const AppHandle& app, PrintWorkerSlot& slot);

Result<std::vector<PrinterInfo>> list_printers(const AppHandle& app, PrintWorkerSlot& slot,
                                                     const ExchangeLimits& limits = {});

Result<void> print_test(const AppHandle& app, PrintWorkerSlot& slot, const std::string& printerId,
                        const ExchangeLimits& limits = {});

Result<void> print_document(const AppHandle& app, PrintWorkerSlot& slot, const std::string& filePath,
                            const std::string& printerId, std::optional<std::int32_t> copies,
                            std::optional<std::string> sides, const ExchangeLimits& limits = {});

}  // namespace kalvo
