#include "host/services/http_service.hpp"

#include "host/services/http_service_state.hpp"
#include "host/services/request_id.hpp"

namespace kalvo::services {

std::shared_ptr<HttpService> make_http_service(HttpServiceSettings settings) {
    auto service = std::make_shared<HttpService>();
    service->settings = std::move(settings);
    service->slots.limits = service->settings.slots;
    return service;
}

bool http_command(HttpService& service, std::string_view command, const nlohmann::json& args,
                  const std::vector<std::vector<std::uint8_t>>& binary, const UrlCheck& scope_check, const Reply& reply) {
    if (command == "fetch") {
        service.fetch(args, binary, scope_check, reply);
        return true;
    }
    const bool known = command == "fetch_send" || command == "fetch_read_body" || command == "fetch_cancel" ||
                       command == "fetch_cancel_body";
    if (!known) return false;
    const auto rid = read_request_id(args);
    if (!rid) {
        reply_error(reply, std::string(command) + " needs a request id (rid)");
        return true;
    }
    if (command == "fetch_send") {
        service.send(*rid, reply);
    } else if (command == "fetch_read_body") {
        service.read_body(*rid, reply);
    } else {
        service.cancel(*rid);
        reply_ok(reply, nullptr);
    }
    return true;
}

std::optional<BodyStream> http_open_stream(HttpService& service, std::string_view path) {
    const std::string_view prefix = service.settings.body_path;
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto token = path.substr(prefix.size());
    StreamTicket ticket;
    {
        std::lock_guard lock(service.mutex);
        auto it = service.tickets.find(token);
        if (it == service.tickets.end()) return std::nullopt;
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
    service.release_unopened(unopened);
    service.drop_left_alone(now);
    // Should a release have been missed, held transfers read on here.
    service.regulate_held();
}

size_t http_requests_held(HttpService& service) {
    std::lock_guard lock(service.mutex);
    return service.transfers.size();
}

size_t http_bytes_buffered(HttpService& service) { return service.buffered->load(); }

}  // namespace kalvo::services
