// "plugin:http|...": the HTTP service on the platform's transfer engine, with
// each response body streamed from the app's own scheme.
#include <chrono>
#include <memory>

#include "host/url_scope.hpp"
#include "host/page_uploads.hpp"
#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/services/http_service.hpp"
#include "lib/platform/folders.hpp"
#include "lib/platform/private_files.hpp"

namespace kalvo::host {
namespace {

constexpr const char* kBodyRoute = "/__kalvo/http-body/";

services::UrlCheck scope_check_for(const ResolvedScope* scope) {
    // A copy: redirects are checked on the transfer's own thread.
    auto allowed = std::make_shared<ResolvedScope>(scope != nullptr ? *scope : ResolvedScope{});
    return [allowed](const std::string& url) {
        if (http_url_allowed(*allowed, url)) return Result<void>::ok();
        return Result<void>::fail(http_scope_refusal(url));
    };
}

}  // namespace

void add_http_service(ServiceRegistry& registry) {
    const auto folder = platform::application_folder();
    platform::make_private_folder(folder);  // a failure shows as cookies that are not kept
    services::HttpServiceSettings settings;
    settings.start = http_engine(folder / ".cookies");
    settings.body_path = app_url(kBodyRoute);
    // A body longer than the host can take back as an upload (a document
    // to store for printing) is of no use to the page: it fails there.
    settings.max_body = kMaxUploadBytes;
    auto service = services::make_http_service(std::move(settings));

    Service http{"http", {}};
    for (const auto& row : services::http_commands()) {
        http.commands[std::string(row.name)] = [service, row](ServiceCall call, Reply reply) {
            row.run(*service, row.name, call.args, call.binary, scope_check_for(call.scope), reply);
        };
    }
    registry.add(std::move(http));
    // Streams the page never opens are let go even when no other body is read.
    run_every(std::chrono::seconds(10), [service] {
        services::http_drop_stale(*service, std::chrono::steady_clock::now());
    });

    registry.add_route(kBodyRoute, [service](SchemeRequest request, std::function<void(SchemeResponse)> respond) {
        SchemeResponse response;
        const auto path = app_url(request.path);
        if (auto stream = services::http_open_stream(*service, path)) {
            response.status = stream->status;
            response.content_type = stream->content_type;
            response.stream = std::move(stream);
            response.headers.emplace_back("Cache-Control", "no-store");
            response.headers.emplace_back("X-Kalvo-Body", "stream");
        } else {
            response.status = 404;
            response.content_type = "text/plain";
        }
        respond(std::move(response));
    });
}

}  // namespace kalvo::host
