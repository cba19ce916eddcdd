/*
 * Dispatches the updater's page calls and keeps the state of each found update, stored under its
 * rid in service->updates. A check creates the entry, a download makes its installer ready, and an
 * install consumes that file. The busy flag, changed under the service's mutex, lets one download
 * or install at a time work on an entry. Long work runs without the mutex, so an entry may be gone
 * when it ends, and the code that finishes looks the rid up again.
 */
#include "host/services/updater_service.hpp"

#include <thread>

#include "host/services/request_id.hpp"
#include "host/services/updater_state.hpp"

namespace kalvo::services {
namespace {

// Starts the install of an installer that an earlier download left ready.
void install(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const Reply& reply) {
    std::filesystem::path path;
    {
        std::lock_guard lock(service->mutex);
        auto it = service->updates.find(rid);
        if (it == service->updates.end() || !it->second.ready || it->second.busy) {
            reply_error(reply, "The update has not been downloaded and verified");
            return;
        }
        // Set under the same lock as the test above, so a second install or a download of this rid
        // is refused until install_now clears it.
        it->second.busy = true;
        path = *it->second.ready;
    }
    // run_installer is waited for, so it gets its own thread; the captured copies keep service and
    // path valid there.
    std::thread([service, rid, path, reply] { install_now(service, rid, path, reply); }).detach();
}

// The id of the found update the call is about, or the refusal.
std::optional<std::uint32_t> update_id(std::string_view command, const nlohmann::json& args, const Reply& reply) {
    const auto rid = read_request_id(args);
    if (!rid) reply_error(reply, "invalid args `rid` for command `" + std::string(command) + "`");
    return rid;
}

void download_with(const std::shared_ptr<UpdaterService>& service, std::string_view command, const nlohmann::json& args,
                   bool then_install, const Reply& reply) {
    const auto rid = update_id(command, args, reply);
    if (!rid) return;
    std::string channel;
    // args is known to be an object here, since read_request_id gives no id otherwise. Without a
    // text "onEvent" the channel stays empty and no progress events are sent.
    if (args.contains("onEvent") && args["onEvent"].is_string()) channel = args["onEvent"].get<std::string>();
    download_update(service, *rid, std::move(channel), then_install, reply);
}

const CommandRow<UpdaterHandler> kUpdaterCommands[] = {
    {"check",
     [](const std::shared_ptr<UpdaterService>& service, std::string_view, const nlohmann::json&, const Reply& reply) {
         check_for_update(service, reply);
     }},
    {"download",
     [](const std::shared_ptr<UpdaterService>& service, std::string_view command, const nlohmann::json& args,
        const Reply& reply) { download_with(service, command, args, false, reply); }},
    {"install",
     [](const std::shared_ptr<UpdaterService>& service, std::string_view command, const nlohmann::json& args,
        const Reply& reply) {
         if (const auto rid = update_id(command, args, reply)) install(service, *rid, reply);
     }},
    {"download_and_install",
     [](const std::shared_ptr<UpdaterService>& service, std::string_view command, const nlohmann::json& args,
        const Reply& reply) { download_with(service, command, args, true, reply); }},
};

}  // namespace

std::span<const CommandRow<UpdaterHandler>> updater_commands() { return kUpdaterCommands; }

std::string request_failure(const std::string& url, const std::string& reason) {
    return "error sending request for url (" + url + "): " + reason;
}

// Ends the busy state of a download. A given path becomes the entry's ready installer; nullopt,
// used on failure, leaves `ready` as it is, which claim had already emptied.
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

void install_now(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const std::filesystem::path& path,
                 const Reply& reply) {
    const auto ran = service->settings.run_installer(path);
    std::error_code ignored;
    // The installer is deleted whether or not it ran well, so another attempt needs a new
    // download. The entry itself stays and can be downloaded again.
    std::filesystem::remove(path, ignored);
    {
        std::lock_guard lock(service->mutex);
        auto it = service->updates.find(rid);
        if (it != service->updates.end()) {
            it->second.busy = false;
            it->second.ready.reset();
        }
    }
    if (!ran) reply_error(reply, ran.error);
    else reply_ok(reply, nullptr);
}

std::shared_ptr<UpdaterService> make_updater_service(UpdaterSettings settings) {
    auto service = std::make_shared<UpdaterService>();
    // Parsed before settings is moved from below; a version that cannot be parsed counts as a
    // default SemVer.
    auto current = parse_semver(settings.current_version);
    service->current = current ? *current : SemVer{};
    service->settings = std::move(settings);
    return service;
}

bool updater_command(const std::shared_ptr<UpdaterService>& service, std::string_view command,
                     const nlohmann::json& args, const Reply& reply) {
    const auto* row = find_command(updater_commands(), command);
    if (row) row->run(service, row->name, args, reply);
    // True means the command exists, even if its handler answered with an error.
    return row != nullptr;
}

bool updater_release(UpdaterService& service, std::uint32_t rid) {
    std::lock_guard lock(service.mutex);
    auto it = service.updates.find(rid);
    if (it == service.updates.end()) return false;
    // While busy, the file may still be in use, so it is left alone; finish_busy or install_now
    // removes it once the work ends.
    if (it->second.ready && !it->second.busy) {
        std::error_code ignored;
        std::filesystem::remove(*it->second.ready, ignored);
    }
    service.updates.erase(it);
    return true;
}

}  // namespace kalvo::services
