#include "host/services/updater_service.hpp"

#include <thread>

#include "host/services/request_id.hpp"
#include "host/services/updater_state.hpp"

namespace kalvo::services {
namespace {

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

std::string request_failure(const std::string& url, const std::string& reason) {
    return "error sending request for url (" + url + "): " + reason;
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

void install_now(const std::shared_ptr<UpdaterService>& service, std::uint32_t rid, const std::filesystem::path& path,
                 const Reply& reply) {
    const auto ran = service->settings.run_installer(path);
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
    if (!ran) reply_error(reply, ran.error);
    else reply_ok(reply, nullptr);
}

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
        check_for_update(service, reply);
        return true;
    }
    if (command != "download" && command != "install" && command != "download_and_install") return false;
    const auto rid = read_request_id(args);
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
    download_update(service, *rid, std::move(channel), command == "download_and_install", reply);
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
