/*
 * Routes the page's commands to the HTTP service and offers the entry points for building it,
 * opening body streams, letting go of stale requests and reading its counts. A command name picks
 * a table row, whose handler reads the request id where one is needed and passes `reply` on to the
 * service or answers it itself. Tickets and transfers are touched under the service mutex, which
 * is let go before the service's own methods run on what was taken out.
 */
#include "host/services/http_service.hpp"

#include "host/services/http_service_state.hpp"
#include "host/services/request_id.hpp"

namespace kalvo::services {
namespace {

using PageBytes = std::vector<std::vector<std::uint8_t>>;

// The request the call is about, or the refusal.
std::optional<std::uint32_t> request_of(std::string_view command, const nlohmann::json& args, const Reply& reply) {
    // No value means that `reply` has already been given the error, so a caller just returns and
    // must not answer again.
    const auto rid = read_request_id(args);
    if (!rid) reply_error(reply, std::string(command) + " needs a request id (rid)");
    return rid;
}

void cancel_request(HttpService& service, std::string_view command, const nlohmann::json& args, const PageBytes&,
                    const UrlCheck&, const Reply& reply) {
    if (const auto rid = request_of(command, args, reply)) {
        // An unknown id is no error: cancel returns quietly for it, so cancelling twice still
        // answers ok.
        service.cancel(*rid);
        reply_ok(reply, nullptr);
    }
}

const CommandRow<HttpHandler> kHttpCommands[] = {
    {"fetch",
     [](HttpService& service, std::string_view, const nlohmann::json& args, const PageBytes& binary,
        const UrlCheck& scope_check, const Reply& reply) { service.fetch(args, binary, scope_check, reply); }},
    {"fetch_send",
     [](HttpService& service, std::string_view command, const nlohmann::json& args, const PageBytes&, const UrlCheck&,
        const Reply& reply) {
         if (const auto rid = request_of(command, args, reply)) service.send(*rid, reply);
     }},
    {"fetch_read_body",
     [](HttpService& service, std::string_view command, const nlohmann::json& args, const PageBytes&, const UrlCheck&,
        const Reply& reply) {
         if (const auto rid = request_of(command, args, reply)) service.read_body(*rid, reply);
     }},
    {"fetch_cancel", cancel_request},
    {"fetch_cancel_body", cancel_request},
};

}  // namespace

std::span<const CommandRow<HttpHandler>> http_commands() { return kHttpCommands; }

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings) {
    auto service = std::make_shared<HttpService>();
    service->settings = std::move(settings);
    // Admission reads the limits from `slots`, not from `settings`, so without this copy the
    // configured ones would have no effect. It reads the service's settings because the parameter
    // has been moved from.
    service->slots.limits = service->settings.slots;
    return service;
}

bool http_command(HttpService& service, std::string_view command, const nlohmann::json& args,
                  const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check, const Reply& reply) {
    const auto* row = find_command(http_commands(), command);
    if (row) row->run(service, row->name, args, binary, scope_check, reply);
    return row != nullptr;
}

std::optional<BodyStream> http_open_stream(HttpService& service, std::string_view path) {
    const std::string_view prefix = service.settings.body_path;
    // substr stops at the end of a short path, so one shorter than the prefix just fails to match.
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto token = path.substr(prefix.size());
    StreamTicket ticket;
    {
        std::lock_guard lock(service.mutex);
        auto it = service.tickets.find(token);
        if (it == service.tickets.end()) return std::nullopt;
        // Taking the ticket and erasing it under one lock makes a path work once: a second open,
        // even a simultaneous one, finds nothing.
        ticket = std::move(it->second);
        service.tickets.erase(it);
    }
    return service.open_stream(std::move(ticket));
}

void http_drop_stale(HttpService& service, std::chrono::steady_clock::time_point now) {
    std::vector<std::uint32_t> unopened;
    {
        std::lock_guard lock(service.mutex);
        unopened = service.drop_stale_tickets(now);
    }
    // These calls come after the block because drop_left_alone locks the same mutex, which is not
    // recursive; calling it with the lock held would deadlock.
    service.release_unopened(unopened);
    service.drop_left_alone(now);
    // Should a release have been missed, held transfers read on here.
    service.regulate_held();
}

size_t http_requests_held(HttpService& service) {
    std::lock_guard lock(service.mutex);
    return service.transfers.size();
}

// Needs no lock, as the total is atomic; each transfer's destructor takes its remaining share off
// it.
size_t http_bytes_buffered(HttpService& service) { return service.buffered->load(); }

}  // namespace kalvo::services
