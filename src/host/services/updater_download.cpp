// The updater's download: the installer of a found release streamed into a
// private file, checked against its announced length, the largest size
// taken and its minisign signature, watched for stalls; then kept, or
// installed at once.
#include <thread>
#include <variant>

#include "host/services/http_headers.hpp"
#include "host/services/minisign_verify.hpp"
#include "host/services/updater_state.hpp"
#include "host/services/watchdog.hpp"

namespace kalvo::services {
namespace {

std::string too_large(std::uint64_t limit) {
    return "The update is larger than the largest installer accepted (" + std::to_string(limit) + " bytes)";
}

// Marks the update of `rid` busy and gives its release; an older installer
// of it is let go. Or the text to fail with.
Result<Release> claim(UpdaterService& service, std::uint32_t rid) {
    using R = Result<Release>;
    std::lock_guard lock(service.mutex);
    auto it = service.updates.find(rid);
    if (it == service.updates.end()) return R::fail("The update is no longer available; check for updates again");
    if (it->second.busy) return R::fail("The update is already being downloaded or installed");
    it->second.busy = true;
    if (it->second.ready) {
        std::error_code ignored;
        std::filesystem::remove(*it->second.ready, ignored);
        it->second.ready.reset();
    }
    return R::ok(it->second.release);
}

struct Download {
    std::shared_ptr<UpdaterService> service;
    std::uint32_t rid = 0;
    Release release;
    std::string channel;  // the page's progress events, none when empty
    bool then_install = false;
    Reply reply;
    std::uint64_t limit = 0;
    std::shared_ptr<Watch> watch = std::make_shared<Watch>();

    std::mutex mutex;  // the file: written on the transfer's thread, dropped from any
    bool dropped = false;
    DownloadFile file;
    MinisignCheck signature;  // fed on the transfer's thread, finished after its end
    std::optional<std::uint64_t> total;
    std::uint64_t received = 0;
    std::optional<std::string> failure;  // the first fault seen while receiving
};

void emit(const Download& d, const char* event, nlohmann::json data) {
    const auto& settings = d.service->settings;
    if (d.channel.empty() || !settings.emit) return;
    nlohmann::json payload = {{"event", event}};
    if (!data.is_null()) payload["data"] = std::move(data);
    settings.emit(d.channel, std::move(payload));
}

// Ends the download with a failure; the partial file never stays.
void give_up(Download& d, const std::string& text) {
    {
        std::lock_guard lock(d.mutex);
        d.dropped = true;
        d.file.discard();
    }
    finish_busy(*d.service, d.rid, std::nullopt);
    reply_error(d.reply, text);
}

void on_head(Download& d, const HttpHead& head) {
    d.watch->touch();
    if (head.status < 200 || head.status > 299) {
        d.failure = "Download request failed with status: " + std::to_string(head.status) +
                    (head.status_text.empty() ? "" : " " + head.status_text);
        return d.watch->stop();
    }
    nlohmann::json data = nlohmann::json::object();
    if (auto length = content_length(head.headers)) {
        if (*length > d.limit) {
            d.failure = too_large(d.limit);
            return d.watch->stop();
        }
        d.total = *length;
        data["contentLength"] = *length;
    }
    emit(d, "Started", std::move(data));
}

void on_data(Download& d, std::string_view bytes) {
    d.watch->touch();
    // A failure seen before the transfer's cancel was in place stops it now.
    if (d.failure) return d.watch->stop();
    d.received += bytes.size();
    if (d.total && d.received > *d.total) {
        d.failure = "The download is longer than its announced length";
    } else if (d.received > d.limit) {
        d.failure = too_large(d.limit);
    } else {
        std::lock_guard lock(d.mutex);
        if (d.dropped) return;
        if (auto stored = d.file.append(bytes); !stored) d.failure = "Could not store the update: " + stored.error;
        else minisign_feed(d.signature, bytes);
    }
    if (d.failure) return d.watch->stop();
    emit(d, "Progress", {{"chunkLength", bytes.size()}});
}

void on_end(const std::shared_ptr<Download>& d, const Result<void>& outcome) {
    if (!d->watch->settle()) return;
    if (d->failure) return give_up(*d, *d->failure);
    if (!outcome) return give_up(*d, request_failure(d->release.url, outcome.error));
    if (d->total && d->received != *d->total) return give_up(*d, "The download ended before its announced length");
    emit(*d, "Finished", nullptr);
    // The legacy form verifies the whole file and the installer is
    // awaited: both off the transfer's thread.
    std::thread([d] {
        if (auto verified = minisign_finish(d->signature); !verified)
            return give_up(*d, "The update's signature could not be verified: " + verified.error);
        d->file.close();
        if (!d->then_install) {
            finish_busy(*d->service, d->rid, d->file.path);
            reply_ok(d->reply, nullptr);
            return;
        }
        install_now(d->service, d->rid, d->file.path, d->reply);
    }).detach();
}

}  // namespace

void download_update(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, std::string channel,
                     bool then_install, const Reply& reply) {
    auto claimed = claim(*service, rid);
    if (!claimed) return reply_error(reply, claimed.error);
    auto release = std::move(*claimed);
    const auto& settings = service->settings;
    const auto fail_early = [&](const std::string& text) {
        finish_busy(*service, rid, std::nullopt);
        reply_error(reply, text);
    };
    if (auto allowed = settings.url_check(release.url); !allowed)
        return fail_early(request_failure(release.url, allowed.error));
    // A signature that cannot be used is refused before anything is fetched.
    auto begun = minisign_begin(settings.pubkey, release.signature);
    if (!begun) return fail_early("The update's signature could not be verified: " + begun.error);
    auto created = settings.create_download();
    if (!created) return fail_early("Could not store the update: " + created.error);

    auto d = std::make_shared<Download>();
    d->service = service;
    d->rid = rid;
    d->release = std::move(release);
    d->channel = std::move(channel);
    d->then_install = then_install;
    d->reply = reply;
    d->limit = settings.max_installer_bytes;
    d->file = std::move(*created);
    d->signature = std::move(*begun);

    HttpRequest request;
    request.url = d->release.url;
    // The announced length must be the length of the file itself.
    request.headers = {{"Accept", "application/octet-stream"}, {"Accept-Encoding", "identity"}};
    HttpSink sink;
    sink.on_head = [d](HttpHead head) { on_head(*d, head); };
    sink.on_data = [d](std::string_view bytes) { on_data(*d, bytes); };
    sink.on_end = [d](Result<void> outcome) { on_end(d, outcome); };
    start_watched(d->watch, settings.start, std::move(request), settings.url_check, std::move(sink),
                  {std::nullopt, settings.stall_timeout}, [d] {
                      give_up(*d, request_failure(d->release.url, "the download stalled (operation timed out)"));
                  });
}

}  // namespace kalvo::services
