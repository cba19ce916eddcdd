// Where one call of the page goes: the program's own commands to the
// dispatcher, "plugin:" names through the permission check to their service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/app_context.hpp"
#include "host/page_uploads.hpp"
#include "host/service.hpp"
#include "host/services/serial_worker.hpp"
#include "lib/command_call.hpp"
#include "lib/print_worker/state.hpp"

namespace kalvo::host {

struct HostState {
    const context::ApplicationContext* context = nullptr;
    ServiceRegistry registry;
    AppHandle app;
    PrintWorkerSlot* worker_slot = nullptr;
    HostWindow* window = nullptr;
    PageUploads uploads;  // main thread only
    // The seven commands run here, one at a time in the order the page
    // called them: a print waits for its worker up to 45 s, and the window
    // must keep painting, taking input and serving its scheme meanwhile.
    services::SerialWorker commands;
};

// One call as the page's relay wrote it (JSON.stringify): the texts are
// read once, by the reader of the side the name routes to.
struct BridgeCall {
    std::string name;
    std::string args;  // may hold {"$kalvoBytes": i} placeholders, i indexing `binary`
    std::string options;
    std::vector<std::vector<std::uint8_t>> binary;
    bool bytes_lost = false;  // bytes posted beforehand that the host does not hold
    bool from_app_page = false;
    std::string window_label = "main";
};

// Answers exactly once through `reply`, possibly later: the seven commands
// always later, from the command thread, in the order they were routed.
void route_call(HostState& host, BridgeCall call, Reply reply);

// Hands an address the window will not show to the opener, under its scope.
void hand_to_opener(HostState& host, const std::string& uri);

// The reply text the page's relay reads: {"ok":true,"value":…} or
// {"ok":false,"error":…}, around the answer's text as it was written.
std::string reply_text(const CommandAnswer& answer);

// One answer, safe to call from any thread and more than once (later calls
// are dropped); `deliver` gets the reply text.
Reply once_answer(std::function<void(std::string reply)> deliver);

}  // namespace kalvo::host
