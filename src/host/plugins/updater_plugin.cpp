// "plugin:updater|...": the updater service on the platform's transfer
// engine, its downloads in the application folder's "updates" folder, and
// the verified installer run by the platform in its passive mode.
#include <memory>

#include "host/platform.hpp"
#include "host/service.hpp"
#include "host/services/updater_service.hpp"
#include "lib/platform/folders.hpp"

namespace kalvo::host {
namespace {

// Tried in this order: the NSIS installer's key, then the plain platform key.
const std::vector<std::string> kPlatformKeys = {"windows-x86_64-nsis", "windows-x86_64"};
// The NSIS installer's passive mode: progress shown, no questions asked.
const std::vector<std::string> kPassiveArgs = {"/P"};

std::string origin_of(const std::string& url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos) return url;
    return url.substr(0, url.find('/', scheme_end + 3));
}

// Any https address; plain http only to the endpoint's own origin, which a
// development build may point at the local back-end stand-in.
services::UrlCheck updater_url_check(const std::string& endpoint) {
    const std::string plain_origin = endpoint.rfind("http://", 0) == 0 ? origin_of(endpoint) + "/" : "";
    return [plain_origin](const std::string& url) {
        if (url.rfind("https://", 0) == 0) return Result<void>::ok();
        if (!plain_origin.empty() && url.rfind(plain_origin, 0) == 0) return Result<void>::ok();
        return Result<void>::fail("the updater only fetches https addresses: " + url);
    };
}

std::shared_ptr<services::UpdaterService> make_service(const context::ApplicationContext& app) {
    services::UpdaterSettings settings;
    if (const auto* updater = context::service_settings(app, "updater")) {
        if (updater->contains("endpoints") && (*updater)["endpoints"].is_array() && !(*updater)["endpoints"].empty() &&
            (*updater)["endpoints"][0].is_string())
            settings.endpoint = (*updater)["endpoints"][0].get<std::string>();
        if (updater->contains("pubkey") && (*updater)["pubkey"].is_string())
            settings.pubkey = (*updater)["pubkey"].get<std::string>();
    }
    settings.current_version = app.version;
    settings.platform_keys = kPlatformKeys;
    const auto folder = platform::application_folder() / "updates";
    prepare_private_folder(folder);  // a failure shows when a download is stored
    settings.start = http_engine(folder / ".cookies");
    settings.url_check = updater_url_check(settings.endpoint);
    settings.create_download = [folder] { return create_private_download(folder); };
    settings.run_installer = [](const std::filesystem::path& installer) { return run_installer(installer, kPassiveArgs); };
    settings.emit = [](const std::string& channel, nlohmann::json payload) { emit_to_page(channel, std::move(payload)); };
    return services::make_updater_service(std::move(settings));
}

}  // namespace

void add_updater_service(ServiceRegistry& registry) {
    // The settings live in the application context, which exists from the
    // first call on; calls arrive on the main thread.
    auto holder = std::make_shared<std::shared_ptr<services::UpdaterService>>();
    const auto service_for = [holder](const ServiceCall& call) {
        if (!*holder) *holder = make_service(*call.env.app_context);
        return *holder;
    };
    Service updater{"updater", {}};
    for (const auto& row : services::updater_commands()) {
        updater.commands[std::string(row.name)] = [service_for, row](ServiceCall call, Reply reply) {
            row.run(service_for(call), row.name, call.args, reply);
        };
    }
    registry.add(std::move(updater));
    // A found update is a resource of the page until it closes it.
    registry.add(Service{"resources", {
        {"close", [holder](ServiceCall call, Reply reply) {
             if (*holder && call.args.is_object() && call.args.contains("rid") && call.args["rid"].is_number_unsigned())
                 services::updater_release(**holder, call.args["rid"].get<std::uint32_t>());
             reply_ok(reply, nullptr);
         }},
    }});
}

}  // namespace kalvo::host
