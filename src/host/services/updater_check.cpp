// The updater's check: the manifest read from the endpoint, within its size
// and time limits, and what it offers kept for the download.
#include "host/services/updater_state.hpp"
#include "host/services/watchdog.hpp"

namespace kalvo::services {
namespace {

// 1,048,576 bytes; a body of exactly this size is still accepted.
constexpr std::size_t kMaxManifestBytes = 1 << 20;

// Gives, for example, "the server answered with status 503 Service Unavailable", or ends at the
// number when the status text is empty.
std::string server_failure(const HttpHead& head) {
    return "the server answered with status " + std::to_string(head.status) +
           (head.status_text.empty() ? "" : " " + head.status_text);
}

}  // namespace

// Fetches the manifest and answers null for no update, or the release with the "rid" by which
// later calls name it. The sink callbacks gather the response in a shared State, and nothing is
// judged until on_end.
void check_for_update(const std::shared_ptr<UpdaterService>& service, const Reply& reply) {
    struct State {
        std::optional<HttpHead> head;
        std::string body;
        bool too_long = false;
    };
    auto state = std::make_shared<State>();
    auto watch = std::make_shared<Watch>();
    const auto& settings = service->settings;

    HttpRequest request;
    request.url = settings.endpoint;
    request.headers = {{"Accept", "application/json"}};
    if (!settings.url_check(request.url)) {
        reply_error(reply, kNoValidRelease);
        return;
    }
    HttpSink sink;
    sink.on_head = [state](HttpHead head) { state->head = std::move(head); };
    sink.on_data = [state, watch](std::string_view data) {
        // Tested before appending, so the body never grows past the limit. The chunk is dropped
        // and the flag makes on_end refuse the manifest, even if later, smaller chunks still fit.
        if (state->body.size() + data.size() > kMaxManifestBytes) {
            state->too_long = true;
            return;
        }
        state->body.append(data);
    };
    sink.on_end = [service, state, watch, reply](Result<void> ended) {
        // The timeout callback below replies too; without this test a late end could answer the
        // same call twice.
        if (!watch->settle()) return;
        // A server that could not be reached, or failed, says nothing about
        // whether a release exists: the page must not take it for "no update".
        const auto& endpoint = service->settings.endpoint;
        if (!ended) {
            reply_error(reply, request_failure(endpoint, ended.error));
            return;
        }
        // Only 500 and above are reported as a request failure here; other statuses, such as 404,
        // go on to read_manifest, which is given the status.
        if (state->head && state->head->status >= 500) {
            reply_error(reply, request_failure(endpoint, server_failure(*state->head)));
            return;
        }
        if (!state->head || state->too_long) {
            reply_error(reply, kNoValidRelease);
            return;
        }
        auto offered = read_manifest(state->head->status, state->body, service->current, service->settings.platform_keys);
        if (!offered) {
            reply_error(reply, offered.error);
            return;
        }
        // The manifest was read but offers nothing for this program.
        if (!*offered) {
            reply_ok(reply, nullptr);
            return;
        }
        const Release& release = **offered;
        nlohmann::json answer = {{"currentVersion", service->settings.current_version},
                                 {"version", release.version},
                                 {"date", release.pub_date ? nlohmann::json(*release.pub_date) : nlohmann::json()},
                                 {"body", release.notes},
                                 {"rawJson", release.raw}};
        {
            // The entry is stored before the reply goes out, so the page can use the id at once.
            // It starts neither busy nor with an installer ready.
            std::lock_guard lock(service->mutex);
            const auto rid = service->next_rid++;
            service->updates[rid] = Pending{release, false, std::nullopt};
            answer["rid"] = rid;
        }
        reply_ok(reply, answer);
    };
    // Only the first limit, for the whole check, is set; the second, for stalls, is what the
    // download uses instead.
    start_watched(watch, settings.start, std::move(request), settings.url_check, std::move(sink),
                  {settings.check_timeout, std::nullopt}, [reply, url = settings.endpoint] {
                      reply_error(reply, request_failure(url, "operation timed out"));
                  });
}

}  // namespace kalvo::services
