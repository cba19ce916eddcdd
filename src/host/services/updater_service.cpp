#include "host/services/updater_service.hpp"

#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include "host/services/minisign_verify.hpp"

namespace kalvo::services {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxManifestBytes = 1 << 20;

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::uint64_t> version_number(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 18) return std::nullopt;
    return std::stoull(std::string(text));
}

bool identifier_ok(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

int compare_identifier(const std::string& a, const std::string& b) {
    const bool na = all_digits(a), nb = all_digits(b);
    if (na && nb) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (na != nb) return na ? -1 : 1;  // numeric identifiers sort first
    const int c = a.compare(b);
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// An RFC 3339 date-time, such as "2026-12-16T10:00:00Z" or "2026-12-16T13:00:00.5+03:00".
bool valid_date_time(const std::string& text) {
    static const std::regex shape(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-](\d{2}):(\d{2}))$)");
    std::smatch m;
    if (!std::regex_match(text, m, shape)) return false;
    const int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    if (std::stoi(m[4]) > 23 || std::stoi(m[5]) > 59 || std::stoi(m[6]) > 60) return false;
    if (m[9].matched && (std::stoi(m[9]) > 23 || std::stoi(m[10]) > 59)) return false;
    return true;
}

const std::string* text_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

std::string fallback_platforms_text(const std::vector<std::string>& keys) {
    std::string list;
    for (const auto& key : keys) list += (list.empty() ? "`" : ", `") + key + "`";
    return "None of the fallback platforms " + list + " were found in the response `platforms` object";
}

// Settles an operation once: either its own end or its watchdog's verdict.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    bool settled = false;
    Clock::time_point last_activity = Clock::now();
    std::function<void()> cancel;

    void touch() {
        std::lock_guard lock(mutex);
        last_activity = Clock::now();
    }
    // True for the first caller only.
    bool settle() {
        std::lock_guard lock(mutex);
        if (settled) return false;
        settled = true;
        wake.notify_all();
        return true;
    }
};

// Gives up on `watch` after `overall` in all, or after `stall` without any
// activity; `on_timeout` runs only when the operation had not ended by then.
void start_watchdog(const std::shared_ptr<Watch>& watch, std::optional<std::chrono::milliseconds> overall,
                    std::optional<std::chrono::milliseconds> stall, std::function<void()> on_timeout) {
    std::thread([watch, overall, stall, on_timeout = std::move(on_timeout)] {
        const auto started = Clock::now();
        std::unique_lock lock(watch->mutex);
        for (;;) {
            if (watch->settled) return;
            auto due = Clock::time_point::max();
            if (overall) due = started + *overall;
            if (stall) due = std::min(due, watch->last_activity + *stall);
            if (Clock::now() >= due) break;
            watch->wake.wait_until(lock, due);
        }
        watch->settled = true;
        auto cancel = watch->cancel;
        lock.unlock();
        if (cancel) cancel();
        on_timeout();
    }).detach();
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        for (auto part : split(text.substr(plus + 1), '.'))
            if (!identifier_ok(part)) return std::nullopt;
        text = text.substr(0, plus);
    }
    SemVer version;
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        for (auto part : split(text.substr(dash + 1), '.')) {
            if (!identifier_ok(part) || (all_digits(part) && part.size() > 1 && part[0] == '0')) return std::nullopt;
            version.pre.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto numbers = split(text, '.');
    if (numbers.size() != 3) return std::nullopt;
    const auto major = version_number(numbers[0]), minor = version_number(numbers[1]),
               patch = version_number(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;  // a pre-release comes before its release
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i)
        if (const int c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
    if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
    return 0;
}

ManifestOutcome read_manifest(long status, std::string_view body, const SemVer& current,
                              const std::vector<std::string>& platform_keys) {
    const auto invalid = [] { return ManifestOutcome{std::nullopt, std::string(kNoValidRelease)}; };
    if (status == 204) return {};
    if (status < 200 || status > 299) return invalid();
    auto manifest = nlohmann::json::parse(body, nullptr, false);
    if (!manifest.is_object()) return invalid();

    const auto* version_text = text_member(manifest, "version");
    if (version_text == nullptr) return invalid();
    std::string_view version_view = *version_text;
    if (!version_view.empty() && version_view[0] == 'v') version_view.remove_prefix(1);
    const auto version = parse_semver(version_view);
    if (!version) return invalid();

    Release release;
    release.version = std::string(version_view);
    if (auto it = manifest.find("notes"); it != manifest.end() && !it->is_null()) {
        if (!it->is_string()) return invalid();
        release.notes = it->get<std::string>();
    }
    if (auto it = manifest.find("pub_date"); it != manifest.end() && !it->is_null()) {
        if (!it->is_string()) return invalid();
        const auto date = it->get<std::string>();
        if (!valid_date_time(date)) return {std::nullopt, "invalid value for `pub_date`: " + date};
        release.pub_date = date;
    }

    const nlohmann::json* entry = nullptr;
    if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
        for (const auto& key : platform_keys) {
            if (auto it = platforms->find(key); it != platforms->end()) {
                entry = &*it;
                break;
            }
        }
        if (entry == nullptr) return {std::nullopt, fallback_platforms_text(platform_keys)};
    } else if (manifest.contains("url") || manifest.contains("signature")) {
        entry = &manifest;
    } else {
        return invalid();
    }
    if (!entry->is_object()) return invalid();
    const auto* url = text_member(*entry, "url");
    const auto* signature = text_member(*entry, "signature");
    if (url == nullptr || signature == nullptr) return invalid();
    release.url = *url;
    release.signature = *signature;
    release.raw = std::move(manifest);

    if (compare_semver(*version, current) <= 0) return {};
    return {std::move(release), std::nullopt};
}

namespace {

struct Pending {
    Release release;
    bool busy = false;                            // a download or an install is running
    std::optional<std::filesystem::path> ready;   // the verified installer
};

}  // namespace

struct UpdaterService {
    UpdaterSettings settings;
    SemVer current;
    std::mutex mutex;
    std::map<std::uint32_t, Pending> updates;
    std::uint32_t next_rid = 1;
};

namespace {

std::string request_failure(const std::string& url, const std::string& reason) {
    return "error sending request for url (" + url + "): " + reason;
}

std::string server_failure(const HttpHead& head) {
    return "the server answered with status " + std::to_string(head.status) +
           (head.status_text.empty() ? "" : " " + head.status_text);
}

std::string too_large(std::uint64_t limit) {
    return "The update is larger than the largest installer accepted (" + std::to_string(limit) + " bytes)";
}

void check(const std::shared_ptr<UpdaterService>& service, const Reply& reply) {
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
    if (auto refusal = settings.url_check(request.url)) {
        reply_error(reply, kNoValidRelease);
        return;
    }
    HttpSink sink;
    sink.on_head = [state](HttpHead head) { state->head = std::move(head); };
    sink.on_data = [state, watch](std::string_view data) {
        if (state->body.size() + data.size() > kMaxManifestBytes) {
            state->too_long = true;
            return;
        }
        state->body.append(data);
    };
    sink.on_end = [service, state, watch, reply](std::optional<std::string> error) {
        if (!watch->settle()) return;
        // A server that could not be reached, or failed, says nothing about
        // whether a release exists: the page must not take it for "no update".
        const auto& endpoint = service->settings.endpoint;
        if (error) {
            reply_error(reply, request_failure(endpoint, *error));
            return;
        }
        if (state->head && state->head->status >= 500) {
            reply_error(reply, request_failure(endpoint, server_failure(*state->head)));
            return;
        }
        if (!state->head || state->too_long) {
            reply_error(reply, kNoValidRelease);
            return;
        }
        auto outcome = read_manifest(state->head->status, state->body, service->current, service->settings.platform_keys);
        if (outcome.error) {
            reply_error(reply, *outcome.error);
            return;
        }
        if (!outcome.release) {
            reply_ok(reply, nullptr);
            return;
        }
        const Release& release = *outcome.release;
        nlohmann::json answer = {{"currentVersion", service->settings.current_version},
                                 {"version", release.version},
                                 {"date", release.pub_date ? nlohmann::json(*release.pub_date) : nlohmann::json()},
                                 {"body", release.notes},
                                 {"rawJson", release.raw}};
        {
            std::lock_guard lock(service->mutex);
            const auto rid = service->next_rid++;
            service->updates[rid] = Pending{release, false, std::nullopt};
            answer["rid"] = rid;
        }
        reply_ok(reply, answer);
    };
    {
        std::lock_guard lock(watch->mutex);
        watch->cancel = settings.start(std::move(request), settings.url_check, std::move(sink));
    }
    start_watchdog(watch, settings.check_timeout, std::nullopt, [reply, url = settings.endpoint] {
        reply_error(reply, request_failure(url, "operation timed out"));
    });
}

std::optional<std::uint32_t> rid_of(const nlohmann::json& args) {
    if (!args.is_object()) return std::nullopt;
    auto it = args.find("rid");
    if (it == args.end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint32_t>();
}

std::optional<std::string> header_value(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return value;
    }
    return std::nullopt;
}

void finish_busy(UpdaterService& service, std::uint32_t rid, std::optional<std::filesystem::path> ready) {
    std::lock_guard lock(service.mutex);
    auto it = service.updates.find(rid);
    if (it == service.updates.end()) {
        // Closed while busy: nothing is kept for it.
        std::error_code ignored;
        if (ready) std::filesystem::remove(*ready, ignored);
        return;
    }
    it->second.busy = false;
    if (ready) it->second.ready = std::move(ready);
}

// Runs the verified installer of `rid` (on the calling thread) and forgets it.
void install_now(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const std::filesystem::path& path,
                 const Reply& reply) {
    auto failure = service->settings.run_installer(path);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    {
        std::lock_guard lock(service->mutex);
        auto it = service->updates.find(rid);
        if (it != service->updates.end()) {
            it->second.busy = false;
            it->second.ready.reset();
        }
    }
    if (failure) reply_error(reply, *failure);
    else reply_ok(reply, nullptr);
}

void download(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, std::string channel, bool then_install,
              const Reply& reply) {
    Release release;
    {
        std::lock_guard lock(service->mutex);
        auto it = service->updates.find(rid);
        if (it == service->updates.end()) {
            reply_error(reply, "The update is no longer available; check for updates again");
            return;
        }
        if (it->second.busy) {
            reply_error(reply, "The update is already being downloaded or installed");
            return;
        }
        it->second.busy = true;
        if (it->second.ready) {
            std::error_code ignored;
            std::filesystem::remove(*it->second.ready, ignored);
            it->second.ready.reset();
        }
        release = it->second.release;
    }
    const auto& settings = service->settings;
    const auto fail_early = [&](const std::string& text) {
        finish_busy(*service, rid, std::nullopt);
        reply_error(reply, text);
    };
    if (auto refusal = settings.url_check(release.url)) return fail_early(request_failure(release.url, *refusal));
    // A signature that cannot be used is refused before anything is fetched.
    auto begun = minisign_begin(settings.pubkey, release.signature);
    if (auto* reason = std::get_if<std::string>(&begun))
        return fail_early("The update's signature could not be verified: " + *reason);
    auto created = settings.create_download();
    if (auto* text = std::get_if<std::string>(&created)) return fail_early("Could not store the update: " + *text);

    struct State {
        std::mutex mutex;  // the file: written on the transfer's thread, dropped from any
        bool dropped = false;
        DownloadFile file;
        MinisignCheck signature;  // fed on the transfer's thread, finished after its end
        std::optional<std::uint64_t> total;
        std::uint64_t received = 0;
        std::optional<std::string> failure;  // the first fault seen while receiving
    };
    auto state = std::make_shared<State>();
    state->file = std::move(std::get<DownloadFile>(created));
    state->signature = std::move(std::get<MinisignCheck>(begun));
    const std::uint64_t limit = settings.max_installer_bytes;
    auto watch = std::make_shared<Watch>();
    const auto emit = [service, channel](const char* event, nlohmann::json data) {
        if (channel.empty() || !service->settings.emit) return;
        nlohmann::json payload = {{"event", event}};
        if (!data.is_null()) payload["data"] = std::move(data);
        service->settings.emit(channel, std::move(payload));
    };
    // Ends the download with a failure; the partial file never stays.
    const auto give_up = [service, state, rid, reply](const std::string& text) {
        {
            std::lock_guard lock(state->mutex);
            state->dropped = true;
            state->file.discard();
        }
        finish_busy(*service, rid, std::nullopt);
        reply_error(reply, text);
    };

    HttpRequest request;
    request.url = release.url;
    // The announced length must be the length of the file itself.
    request.headers = {{"Accept", "application/octet-stream"}, {"Accept-Encoding", "identity"}};
    HttpSink sink;
    const auto stop = [watch] {
        std::lock_guard lock(watch->mutex);
        if (watch->cancel) watch->cancel();
    };
    sink.on_head = [state, watch, emit, stop, limit](HttpHead head) {
        watch->touch();
        if (head.status < 200 || head.status > 299) {
            state->failure = "Download request failed with status: " + std::to_string(head.status) +
                             (head.status_text.empty() ? "" : " " + head.status_text);
            return stop();
        }
        nlohmann::json data = nlohmann::json::object();
        if (auto length = header_value(head.headers, "content-length"); length && all_digits(*length)) {
            if (length->size() >= 19 || std::stoull(*length) > limit) {
                state->failure = too_large(limit);
                return stop();
            }
            state->total = std::stoull(*length);
            data["contentLength"] = *state->total;
        }
        emit("Started", std::move(data));
    };
    sink.on_data = [state, watch, emit, stop, limit](std::string_view bytes) {
        watch->touch();
        // A failure seen before the transfer's cancel was in place stops it now.
        if (state->failure) return stop();
        state->received += bytes.size();
        if (state->total && state->received > *state->total) {
            state->failure = "The download is longer than its announced length";
        } else if (state->received > limit) {
            state->failure = too_large(limit);
        } else {
            std::lock_guard lock(state->mutex);
            if (state->dropped) return;
            if (auto error = state->file.append(bytes)) state->failure = "Could not store the update: " + *error;
            else minisign_feed(state->signature, bytes);
        }
        if (state->failure) return stop();
        emit("Progress", {{"chunkLength", bytes.size()}});
    };
    sink.on_end = [service, state, watch, emit, give_up, release, rid, then_install,
                   reply](std::optional<std::string> error) {
        if (!watch->settle()) return;
        if (state->failure) return give_up(*state->failure);
        if (error) return give_up(request_failure(release.url, *error));
        if (state->total && state->received != *state->total)
            return give_up("The download ended before its announced length");
        emit("Finished", nullptr);
        // The legacy form verifies the whole file and the installer is
        // awaited: both off the transfer's thread.
        std::thread([service, state, give_up, rid, then_install, reply] {
            if (auto fault = minisign_finish(state->signature))
                return give_up("The update's signature could not be verified: " + *fault);
            state->file.close();
            if (!then_install) {
                finish_busy(*service, rid, state->file.path);
                reply_ok(reply, nullptr);
                return;
            }
            install_now(service, rid, state->file.path, reply);
        }).detach();
    };
    {
        std::lock_guard lock(watch->mutex);
        watch->cancel = settings.start(std::move(request), settings.url_check, std::move(sink));
    }
    start_watchdog(watch, std::nullopt, settings.stall_timeout, [give_up, url = release.url] {
        give_up(request_failure(url, "the download stalled (operation timed out)"));
    });
}

void install(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const Reply& reply) {
    std::filesystem::path path;
    {
        std::lock_guard lock(service->mutex);
        auto it = service->updates.find(rid);
        if (it == service->updates.end() || !it->second.ready || it->second.busy) {
            reply_error(reply, "The update has not been downloaded and verified");
            return;
        }
        it->second.busy = true;
        path = *it->second.ready;
    }
    std::thread([service, rid, path, reply] { install_now(service, rid, path, reply); }).detach();
}

}  // namespace

std::shared_ptr<UpdaterService> make_updater_service(UpdaterSettings settings) {
    auto service = std::make_shared<UpdaterService>();
    auto current = parse_semver(settings.current_version);
    service->current = current ? *current : SemVer{};
    service->settings = std::move(settings);
    return service;
}

bool updater_command(const std::shared_ptr<UpdaterService>& service, std::string_view command,
                     const nlohmann::json& args, const Reply& reply) {
    if (command == "check") {
        check(service, reply);
        return true;
    }
    if (command != "download" && command != "install" && command != "download_and_install") return false;
    const auto rid = rid_of(args);
    if (!rid) {
        reply_error(reply, "invalid args `rid` for command `" + std::string(command) + "`");
        return true;
    }
    if (command == "install") {
        install(service, *rid, reply);
        return true;
    }
    std::string channel;
    if (args.contains("onEvent") && args["onEvent"].is_string()) channel = args["onEvent"].get<std::string>();
    download(service, *rid, std::move(channel), command == "download_and_install", reply);
    return true;
}

bool updater_release(UpdaterService& service, std::uint32_t rid) {
    std::lock_guard lock(service.mutex);
    auto it = service.updates.find(rid);
    if (it == service.updates.end()) return false;
    if (it->second.ready && !it->second.busy) {
        std::error_code ignored;
        std::filesystem::remove(*it->second.ready, ignored);
    }
    service.updates.erase(it);
    return true;
}

}  // namespace kalvo::services
